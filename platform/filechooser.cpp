/*
 * Keeps one process-wide hook behind a mutex and passes each request to it.
 */
#include "platform/filechooser.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_hookMutex;
FileChooserHook g_hook;

} // namespace

FileChooserHook SetFileChooserHook(FileChooserHook hook)
{
    std::lock_guard lock(g_hookMutex);
    // After the swap the parameter holds the previous hook.
    std::swap(g_hook, hook);
    return hook;
}

FileChooserAnswer ShowFileChooser(const FileChooserRequest &request)
{
    FileChooserHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        // Called from a copy, outside the lock, so a hook may itself call SetFileChooserHook.
        hook = g_hook;
    }
    if (hook)
        return hook(request);
    std::fprintf(stderr, "no chooser available: %s\n",
                 request.title.empty() ? "choose a file or folder" : request.title.c_str());
    return {};
}
