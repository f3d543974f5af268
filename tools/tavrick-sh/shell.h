#pragma once

#include "platform/appmessages.h"
#include "platform/messageloop.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The command words of one input line. Words are separated by blanks; Rest gives the raw text
// from a word on, for the commands whose last argument is a text with blanks.
class ShellArgs
{
public:
    explicit ShellArgs(const std::string &line);

    std::size_t Count() const { return m_words.size(); }
    const std::string &operator[](std::size_t index) const { return m_words[index]; }
    std::string Rest(std::size_t index) const;

private:
    std::string m_line;
    std::vector<std::string> m_words;
    std::vector<std::size_t> m_starts;
};

// One field of an output line.
using ShellField = std::pair<std::string, std::string>;

// The core of the test shell: reads commands from standard input, one per line, and runs the
// command that the first word names; prints what happens as "KEY field=value ..." lines. It is
// the loop its session runs on, and the window its RMonitor feed's sockets report to: the other
// threads' messages and work are queued and handled on the shell's thread between input lines,
// while it waits for input, and at once when the shell's own thread sends them. Every message
// posted to it, and every notice posted to its session, prints a POST line.
//
// Its clock is the steady clock, but that a script's lines are steps far apart: at the end of
// each input line the clock moves on to each work queued for later in turn, until none waits,
// and then a second more (past every pace the session keeps), so that a line sees everything
// that followed the lines before it. Work for later runs when its time comes while the shell
// waits ("sleep", the wait for input) too.
class Shell : public MessageTarget, public MessageLoop
{
public:
    using Command = std::function<void(const ShellArgs &args)>;
    using MessageHandler = std::function<LRESULT(WPARAM wParam, LPARAM lParam)>;

    Shell();
    ~Shell() override;
    Shell(const Shell &) = delete;
    Shell &operator=(const Shell &) = delete;

    // 'usage' is shown when the command is given the wrong arguments.
    void AddCommand(const std::string &name, std::string usage, Command command);
    // Several handlers of one message run in the order they were added; the reply is the first
    // one's.
    void OnMessage(std::uint32_t message, MessageHandler handler);
    // Work of the shell's loop, run between input lines and while it waits for input (the
    // network servers' pumps).
    void AddPump(std::function<void()> pump);

    // Reads and runs commands until "quit" (a command of the core) or the end of the input.
    void Run(int inputFd);
    void RunLine(const std::string &line);
    // Lets the time pass while handling the other threads' messages as they come.
    void Wait(int milliseconds);
    void Quit() { m_quit = true; }

    static void Print(const std::string &key, const std::vector<ShellField> &fields = {});
    // The next file chooser is answered with the file (relative to the data root), as the
    // operator would choose it; without, every chooser is cancelled.
    void AnswerNextChooser(const std::string &path) { m_chooserAnswer = path; }
    // The answer a command left unused is not kept for a later chooser.
    void ForgetChooserAnswer() { m_chooserAnswer.clear(); }

    // "ERROR text=..." for a command that could not be carried out.
    static void Error(const std::string &text);
    // "ERROR usage=..." with the usage of the command being run.
    void UsageError() const;
    // A value as an output line carries it: no blanks or line breaks inside.
    static std::string Value(const std::string &text);
    static std::string Seconds(double seconds);
    // The name of a window message of the program, else its number.
    static std::string MessageName(std::uint32_t message);
    // "POST <message> <wParam> <lParam>" for a posted message.
    static void PrintPost(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    // A whole number (decimal, or hexadecimal with 0x) or seconds in the C locale, when the
    // word is nothing else.
    static std::optional<long long> ParseInteger(const std::string &text);
    static std::optional<double> ParseSeconds(const std::string &text);

    void Deliver(AppMessage message) override;
    bool IsHandlerThread() const override;
    void Queue(std::function<void()> work) override;
    void QueueAfter(std::chrono::milliseconds delay, std::function<void()> work) override;
    TimePoint Now() const override;
    bool IsLoopThread() const override { return IsHandlerThread(); }

private:
    // The queued work and the work for later whose time has come; then, at a line's end, the
    // rest of the work for later as the clock moves on to it.
    void HandleQueuedMessages();
    void FinishLine();
    TimePoint NowLocked() const { return std::chrono::steady_clock::now() + m_skipped; }
    // The wait for input or messages, no longer than the first work for later.
    int PollMilliseconds(int longest);
    void RunPumps();
    void Handle(const AppMessage &message);

    struct Entry
    {
        std::string usage;
        Command command;
    };
    std::map<std::string, Entry> m_commands;
    std::map<std::uint32_t, std::vector<MessageHandler>> m_handlers;
    std::vector<std::function<void()>> m_pumps;
    const Entry *m_running = nullptr;
    bool m_quit = false;
    const std::thread::id m_thread;

    // The messages to the shell and the work of its loop, in the order they came.
    mutable std::mutex m_queueMutex;
    std::deque<std::function<void()>> m_queue;
    // Equal times keep the order they were queued in.
    std::multimap<TimePoint, std::function<void()>> m_later;
    // How far the clock has moved on past the steady clock.
    std::chrono::steady_clock::duration m_skipped{};
    // The answers "answer" gave for the next message boxes, in order.
    std::mutex m_answerMutex;
    std::deque<int> m_answers;
    std::string m_chooserAnswer;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
};
