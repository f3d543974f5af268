/*
 * Runs typed or scripted lines as commands and handles the program's messages in the same loop.
 * Work from other threads goes into a queue under a mutex, and a byte in a pipe wakes the loop, so
 * that handlers run on the thread that made the Shell. Work for later is ordered by a clock of the
 * shell's own, which is moved forward after a line instead of waiting for real time. Message boxes
 * and file choosers arrive through hooks, become printed lines and take answers that earlier
 * commands left. Output is built from single-line records whose field values hold no blanks, so
 * that a script can split them.
 */
#include "tools/tavrick-sh/shell.h"

#include "engine/options.h"
#include "engine/windowmessages.h"
#include "platform/cformat.h"
#include "platform/filechooser.h"
#include "platform/messagebox.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace {

// The longest sleep in poll, so that the pumps keep running when neither input nor messages come.
constexpr int kPollMilliseconds = 50;
// How far apart on the shell's clock a script's lines are, at least: longer than any pace the
// session keeps, so that each line finds the paces of the lines before it over.
constexpr std::chrono::seconds kLinesApart{1};

// Whether each line printed goes out at once. While lines of input given ahead wait to be run
// (a script), what they print waits in the output's buffer too, and goes out before the shell
// waits for input or for time to pass: nobody waits for it sooner.
std::atomic<bool> g_flushEachLine{true};

// The carriage return counts as blank so that lines ending in CR LF leave none on their last word.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

// Keeps the start of each word beside the word, index for index, so that Rest can go back to the
// original text. "save-results  my race" gives the starts 0, 14 and 17.
ShellArgs::ShellArgs(const std::string &line) : m_line(line)
{
    std::size_t i = 0;
    while (i < m_line.size()) {
        while (i < m_line.size() && IsBlank(m_line[i]))
            ++i;
        if (i == m_line.size())
            break;
        const std::size_t start = i;
        while (i < m_line.size() && !IsBlank(m_line[i]))
            ++i;
        m_starts.push_back(start);
        m_words.push_back(m_line.substr(start, i - start));
    }
}

// The line from a word to its end with inner blanks kept, for paths with spaces: Rest(1) of
// "save-results  my race" is "my race". An index past the last word gives an empty string.
std::string ShellArgs::Rest(std::size_t index) const
{
    if (index >= m_words.size())
        return {};
    std::string rest = m_line.substr(m_starts[index]);
    while (!rest.empty() && IsBlank(rest.back()))
        rest.pop_back();
    return rest;
}

Shell::Shell() : m_thread(std::this_thread::get_id())
{
    int fds[2];
    // Non-blocking at both ends: the loops that drain the pipe end when it is empty, and a full
    // pipe cannot hold up a thread that queues work.
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_wakeRead = fds[0];
        m_wakeWrite = fds[1];
    }
    // A message box becomes a line; the script gets the answer it gave with "answer", else
    // the box's default answer.
    SetMessageBoxHook([this](const MessageBoxRequest &request) {
        std::string text;
        // Keeps the box on one output line: a newline is printed as a backslash and an n, a
        // carriage return is dropped.
        for (char c : request.text)
            text += c == '\n' ? std::string("\\n") : c == '\r' ? std::string() : std::string(1, c);
        std::printf("BOX %s\n", text.c_str());
        std::fflush(stdout);
        std::lock_guard lock(m_answerMutex);
        if (m_answers.empty())
            return DefaultMessageBoxAnswer(request.buttons);
        // Answers are used in the order given, one for each box: after "answer no" and "answer
        // yes" the first box gets no, the second yes.
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    });
    // A file chooser becomes a line too, and is cancelled unless a command has named the file
    // to choose: a script names its files itself. Its path is given from the data root, so
    // that a script's output does not depend on where it ran.
    SetFileChooserHook([this](const FileChooserRequest &request) {
        static const char *const kKinds[] = {"open", "save", "folder"};
        std::string path = request.initialPath;
        // The slash is part of the comparison, so with the root /data the path /data/a.txt becomes
        // ./a.txt, but /data2/a.txt stays whole.
        if (!g_WorkingDir.empty() && path.rfind(g_WorkingDir + "/", 0) == 0)
            path = "./" + path.substr(g_WorkingDir.size() + 1);
        Print("CHOOSER", {{"kind", kKinds[static_cast<int>(request.kind)]}, {"path", Value(path)}});
        FileChooserAnswer answer;
        if (!m_chooserAnswer.empty()) {
            answer.chosen = true;
            // A relative name is taken from the data root, not from the directory the shell was
            // started in.
            answer.paths.push_back(m_chooserAnswer.front() == '/' ? m_chooserAnswer
                                                                  : g_WorkingDir + "/" + m_chooserAnswer);
            // The name serves one chooser; the next is cancelled unless a command names a file
            // again.
            m_chooserAnswer.clear();
        }
        return answer;
    });
    AddCommand("quit", "quit", [this](const ShellArgs &) { Quit(); });
    AddCommand("answer", "answer yes|no|ok|cancel", [this](const ShellArgs &args) {
        static const std::pair<const char *, int> kAnswers[] = {
            {"yes", IDYES}, {"no", IDNO}, {"ok", IDOK}, {"cancel", IDCANCEL}};
        for (const auto &[word, answer] : kAnswers) {
            if (args.Count() == 2 && args[1] == word) {
                std::lock_guard lock(m_answerMutex);
                m_answers.push_back(answer);
                return;
            }
        }
        UsageError();
    });
    // Comes last because messages can be delivered from here on, and the hooks and the pipe must
    // be ready by then.
    RegisterMessageTarget(this);
}

Shell::~Shell()
{
    // Comes first, before the pipe that Deliver writes to is closed. The hooks hold this object's
    // pointer and must go with it.
    UnregisterMessageTarget(this);
    SetMessageBoxHook({});
    SetFileChooserHook({});
    if (m_wakeRead >= 0) {
        close(m_wakeRead);
        close(m_wakeWrite);
    }
}

// Adding a name a second time replaces its usage and handler.
void Shell::AddCommand(const std::string &name, std::string usage, Command command)
{
    m_commands[name] = {std::move(usage), std::move(command)};
}

void Shell::OnMessage(std::uint32_t message, MessageHandler handler)
{
    m_handlers[message].push_back(std::move(handler));
}

void Shell::AddPump(std::function<void()> pump)
{
    m_pumps.push_back(std::move(pump));
}

// A pump must not call AddPump, since growing the list can invalidate this loop's iterators.
void Shell::RunPumps()
{
    for (const auto &pump : m_pumps)
        pump();
}

void Shell::Run(int inputFd)
{
    std::string pending;
    bool inputOpen = true;
    while (!m_quit && inputOpen) {
        HandleQueuedMessages();
        RunPumps();
        std::fflush(stdout);
        pollfd fds[2] = {{inputFd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        // A timeout or an interrupted poll goes back to the top, where queued work and pumps get
        // their turn.
        if (poll(fds, m_wakeRead >= 0 ? 2 : 1, PollMilliseconds(kPollMilliseconds)) <= 0)
            continue;
        if (m_wakeRead >= 0 && (fds[1].revents & POLLIN)) {
            char drain[64];
            while (read(m_wakeRead, drain, sizeof drain) > 0) {
            }
        }
        // Hang-up and error count as readable too, so that the read below meets the end of the
        // input and the loop can stop.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        const ssize_t got = read(inputFd, buffer, sizeof buffer);
        if (got <= 0) {
            inputOpen = false;
            break;
        }
        // A read can end in the middle of a line; the rest stays in pending until its newline
        // arrives.
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        std::size_t end;
        while (!m_quit && (end = pending.find('\n', start)) != std::string::npos) {
            const std::string line = pending.substr(start, end - start);
            start = end + 1;
            // Set before the line runs: with another complete line already waiting the output
            // stays buffered, and the last complete line flushes as it prints.
            g_flushEachLine = pending.find('\n', start) == std::string::npos;
            RunLine(line);
            FinishLine();
            RunPumps();
        }
        pending.erase(0, start);
        g_flushEachLine = true;
    }
    // A last line without a newline still runs, but not after "quit".
    if (!m_quit && !pending.empty())
        RunLine(pending);
    FinishLine();
}

void Shell::RunLine(const std::string &line)
{
    const ShellArgs args(line);
    if (args.Count() == 0 || args[0][0] == '#')
        return;
    const auto found = m_commands.find(args[0]);
    if (found == m_commands.end()) {
        Error("unknown command " + args[0]);
        return;
    }
    // UsageError reads the usage text through this pointer, so it is set just while the command
    // runs.
    m_running = &found->second;
    found->second.command(args);
    m_running = nullptr;
}

void Shell::Print(const std::string &key, const std::vector<ShellField> &fields)
{
    std::string line = key;
    for (const auto &[name, value] : fields)
        line += " " + name + "=" + Value(value);
    std::printf("%s\n", line.c_str());
    if (g_flushEachLine)
        std::fflush(stdout);
}

void Shell::Error(const std::string &text)
{
    Print("ERROR", {{"text", text}});
}

void Shell::UsageError() const
{
    Print("ERROR", {{"usage", m_running ? m_running->usage : std::string()}});
}

// Replaces blanks one for one, so a value stays a single word: "my race.txt" prints as
// my_race.txt. An empty value stays empty after its equals sign.
std::string Shell::Value(const std::string &text)
{
    std::string value = text;
    for (char &c : value)
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            c = '_';
    return value;
}

std::string Shell::Seconds(double seconds)
{
    return FormatC("%.3f", seconds);
}

// Base 0 takes prefixes: "0x1F" is 31 and "010" is 8. Empty text needs its own test because
// strtoll then stops at the terminator, as after a good number. A number too large is clamped to
// the limits of long long, so callers check their own range.
std::optional<long long> Shell::ParseInteger(const std::string &text)
{
    char *end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0')
        return std::nullopt;
    return value;
}

std::optional<double> Shell::ParseSeconds(const std::string &text)
{
    std::size_t used = 0;
    const double value = ParseDoubleC(text, &used);
    // The whole text must be used up, so "1.5s" is refused.
    if (text.empty() || used != text.size())
        return std::nullopt;
    return value;
}

void Shell::Deliver(AppMessage message)
{
    // A send from the shell's own thread comes here outside the registry lock and is handled
    // at once; everything else waits for the main loop.
    if (message.IsSent() && IsHandlerThread()) {
        Handle(message);
        return;
    }
    Queue([this, message = std::move(message)] { Handle(message); });
}

void Shell::Queue(std::function<void()> work)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(work));
    }
    if (m_wakeWrite >= 0) {
        const char wake = 1;
        // A failed write to a full pipe loses nothing: the bytes already in it wake the loop,
        // which then takes the whole queue.
        [[maybe_unused]] const ssize_t ignored = write(m_wakeWrite, &wake, 1);
    }
}

void Shell::QueueAfter(std::chrono::milliseconds delay, std::function<void()> work)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_later.emplace(NowLocked() + delay, std::move(work));
    }
    // The loop may be asleep with a timeout reckoned before this entry; the wake makes it reckon
    // again.
    if (m_wakeWrite >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t ignored = write(m_wakeWrite, &wake, 1);
    }
}

Shell::TimePoint Shell::Now() const
{
    std::lock_guard lock(m_queueMutex);
    return NowLocked();
}

bool Shell::IsHandlerThread() const
{
    return std::this_thread::get_id() == m_thread;
}

// Runs until neither queued nor due work is left, including what the work itself queues. Work that
// queues more each time it runs would keep this from returning.
void Shell::HandleQueuedMessages()
{
    for (;;) {
        std::unique_lock lock(m_queueMutex);
        // Between a script's lines nothing waits, nearly always: then no clock is read and
        // nothing is made.
        const std::optional<TimePoint> now = m_later.empty() ? std::nullopt : std::optional(NowLocked());
        const auto due = [&] { return now && !m_later.empty() && m_later.begin()->first <= *now; };
        if (m_queue.empty() && !due())
            return;
        std::deque<std::function<void()>> taken;
        // The batch is taken under the lock and run without it, since the work may call Queue or
        // QueueAfter, which lock the same mutex. Queued work goes first, then what is due,
        // earliest first.
        taken.swap(m_queue);
        while (due()) {
            taken.push_back(std::move(m_later.begin()->second));
            m_later.erase(m_later.begin());
        }
        lock.unlock();
        for (const std::function<void()> &work : taken)
            work();
    }
}

void Shell::FinishLine()
{
    // The work for later that the session queues (the end of a pace's interval) queues no
    // more once nothing new comes, so this ends.
    for (;;) {
        HandleQueuedMessages();
        std::lock_guard lock(m_queueMutex);
        if (m_later.empty()) {
            m_skipped += kLinesApart;
            return;
        }
        // Jumps to the next due time instead of sleeping: work due in 300 ms adds 300 ms to the
        // skipped time and runs on the next pass. The zero bound covers work that came due since
        // the pass above, so the clock is not set back.
        m_skipped += std::max(m_later.begin()->first - NowLocked(), std::chrono::steady_clock::duration{});
    }
}

int Shell::PollMilliseconds(int longest)
{
    std::lock_guard lock(m_queueMutex);
    if (m_later.empty())
        return longest;
    // Rounded up, so that 0.4 ms becomes 1 and poll does not spin on a zero timeout until the work
    // is due. With a longest wait of 50, work due in 200 ms gives 50 and overdue work gives 0.
    const auto untilDue = std::chrono::ceil<std::chrono::milliseconds>(m_later.begin()->first - NowLocked());
    return static_cast<int>(std::clamp<long long>(untilDue.count(), 0, longest));
}

// Lets real time pass, unlike FinishLine, while messages and pumps go on. Input is not read
// meanwhile, so new lines stay with their source until the wait is over.
void Shell::Wait(int milliseconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        HandleQueuedMessages();
        RunPumps();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        std::fflush(stdout);
        // The pumps run at least as often while waiting as while reading input.
        const int slice = PollMilliseconds(static_cast<int>(std::min<long long>(left.count(), kPollMilliseconds)));
        pollfd wake{m_wakeRead, POLLIN, 0};
        if (m_wakeRead < 0 || poll(&wake, 1, slice) <= 0)
            continue;
        char drain[64];
        while (read(m_wakeRead, drain, sizeof drain) > 0) {
        }
    }
}

std::string Shell::MessageName(std::uint32_t message)
{
    static const std::map<std::uint32_t, std::string> names = {
        {WM_DECODER_PASSINGS, "WM_DECODER_PASSINGS"},
        {WM_DECODER_NOT_FOUND, "WM_DECODER_NOT_FOUND"},
        {WM_DECODER_HAS_DATA, "WM_DECODER_HAS_DATA"},
        {WM_SELECT_EVENT, "WM_SELECT_EVENT"},
        {WM_LAST_CROSSING, "WM_LAST_CROSSING"},
        {WM_DECODER_STATUS, "WM_DECODER_STATUS"},
        {WM_CONNECT_DECODER, "WM_CONNECT_DECODER"},
        {WM_DECODER_ERRORS, "WM_DECODER_ERRORS"},
        {WM_DECODER_LINK_LOST, "WM_DECODER_LINK_LOST"},
        {WM_SIGN_PORT_LOST, "WM_SIGN_PORT_LOST"},
        {WM_SOCKET_EVENT, "WM_SOCKET_EVENT"},
    };
    const auto found = names.find(message);
    // A message missing from the table is printed as its decimal number.
    return found != names.end() ? found->second : std::to_string(message);
}

void Shell::PrintPost(std::uint32_t message, WPARAM wParam, LPARAM lParam)
{
    std::printf("POST %s %llu %lld\n", MessageName(message).c_str(),
                static_cast<unsigned long long>(wParam), static_cast<long long>(lParam));
    if (g_flushEachLine)
        std::fflush(stdout);
}

void Shell::Handle(const AppMessage &message)
{
    // Posted messages leave a POST line; sent ones are handled without one.
    if (!message.IsSent())
        PrintPost(message.message, message.wParam, message.lParam);
    LRESULT result = 0;
    const auto found = m_handlers.find(message.message);
    if (found != m_handlers.end()) {
        for (std::size_t i = 0; i < found->second.size(); ++i) {
            const LRESULT answer = found->second[i](message.wParam, message.lParam);
            // All handlers of the message run in the order they were added, but the first one's
            // result is the reply.
            if (i == 0)
                result = answer;
        }
    }
    // Reached without a handler too, and the reply is then 0.
    message.Reply(result);
}
