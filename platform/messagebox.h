#pragma once

#include <atomic>
#include <functional>
#include <string>

// Modal message boxes go through one hook: the user interface installs one that shows a real
// box, tests install one that records the text and answers from a script, and without either
// the box is written to standard error and answered with its default button.

enum MessageBoxButtons { MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4 };
enum MessageBoxIcon {
    MB_ICONNONE = 0x00,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40
};
enum MessageBoxResult { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct MessageBoxRequest
{
    std::string text;
    std::string caption;
    MessageBoxButtons buttons = MB_OK;
    MessageBoxIcon icon = MB_ICONNONE;
};

using MessageBoxHook = std::function<int(const MessageBoxRequest &)>;

// The first button of the box: OK, or Yes for the yes/no boxes.
int DefaultMessageBoxAnswer(MessageBoxButtons buttons);

// Returns the previous hook so that a test can put it back.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

int ShowMessageBox(const std::string &text, const std::string &caption = "Tavrick",
                   MessageBoxButtons buttons = MB_OK, MessageBoxIcon icon = MB_ICONNONE);

// Shows a box without waiting for the operator: for a worker thread that must tell something
// and carry on (a reader thread that waited on a box would stop reading the decoder). The
// answer is not known to the caller. Goes through the posted-box hook when one is installed,
// else through the ordinary hook.
using PostedMessageBoxHook = std::function<void(const MessageBoxRequest &)>;
PostedMessageBoxHook SetPostedMessageBoxHook(PostedMessageBoxHook hook);
void PostMessageBox(const std::string &text, const std::string &caption = "Tavrick",
                    MessageBoxButtons buttons = MB_OK, MessageBoxIcon icon = MB_ICONNONE);

// A failure that lasts as long as its cause (a file rewritten every second on a full disk, a
// settings store on a read-only one), told once: the first failure posts its box, those after
// it post none until a success has come in between. Safe on any thread.
class FailureNotice
{
public:
    // Posts the box when no failure has been told since the last success; true when it did.
    bool Failed(const std::string &text, MessageBoxIcon icon = MB_ICONWARNING);
    void Succeeded() { m_told = false; }

private:
    std::atomic<bool> m_told{false};
};
