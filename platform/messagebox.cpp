/*
 * Routes message boxes to replaceable hooks kept in two globals under one mutex. A plain box goes
 * to its hook or, without one, to standard error with the default answer. A posted box tries its
 * own hook and otherwise takes the plain path, so its caller then waits until that returns.
 */
#include "platform/messagebox.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_hookMutex;
MessageBoxHook g_hook;
PostedMessageBoxHook g_postedHook;

// A copy of a hook, taken under the lock and called without it.
template<typename Hook>
Hook CurrentHook(const Hook &hook)
{
    // Held just for the copy, so that a running hook can show a box or replace a hook without
    // deadlocking on this mutex.
    std::lock_guard lock(g_hookMutex);
    return hook;
}

} // namespace

int DefaultMessageBoxAnswer(MessageBoxButtons buttons)
{
    switch (buttons) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case MB_OK:
    case MB_OKCANCEL:
        break;
    }
    return IDOK;
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    std::lock_guard lock(g_hookMutex);
    std::swap(g_hook, hook);
    return hook;
}

int ShowMessageBox(const std::string &text, const std::string &caption, MessageBoxButtons buttons,
                   MessageBoxIcon icon)
{
    const MessageBoxHook hook = CurrentHook(g_hook);
    const MessageBoxRequest request{text, caption, buttons, icon};
    if (hook)
        return hook(request);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return DefaultMessageBoxAnswer(buttons);
}

PostedMessageBoxHook SetPostedMessageBoxHook(PostedMessageBoxHook hook)
{
    std::lock_guard lock(g_hookMutex);
    std::swap(g_postedHook, hook);
    return hook;
}

void PostMessageBox(const std::string &text, const std::string &caption, MessageBoxButtons buttons,
                    MessageBoxIcon icon)
{
    const PostedMessageBoxHook hook = CurrentHook(g_postedHook);
    if (hook)
        hook(MessageBoxRequest{text, caption, buttons, icon});
    else
        ShowMessageBox(text, caption, buttons, icon);
}

// The exchange sets the flag and reads its old value in one step, so of several threads failing at
// once just one posts.
bool FailureNotice::Failed(const std::string &text, MessageBoxIcon icon)
{
    // Set before the box opens: the writer goes on failing while it is shown.
    if (m_told.exchange(true))
        return false;
    PostMessageBox(text, "Tavrick", MB_OK, icon);
    return true;
}
