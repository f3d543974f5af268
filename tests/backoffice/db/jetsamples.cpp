/*
 * Copies the sample databases into the temporary folder of a JetSamples and provides the two
 * helpers that the comparisons rest on. RunProgram runs a tool in a child process and collects its
 * output through a pipe, and ParseCsv turns such output into records.
 */
#include "tests/backoffice/db/jetsamples.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Copies a file into the folder; false when there is nothing to copy.
bool CopyInto(const std::string &from, const std::string &to)
{
    // An empty source counts as missing.
    const std::string bytes = ReadFileBytes(from);
    if (bytes.empty())
        return false;
    WriteFileBytes(to, bytes);
    return true;
}

} // namespace

JetSamples::JetSamples()
{
    m_debianPresent = CopyInto(DebianSource(), Debian());
    m_sharedPresent = CopyInto(SharedFolder() + "/DateTestDatabase.mdb", Jet4());
    // The copy stands left of the && so that it is made even when the first one failed; the flag
    // is true only if both succeeded.
    m_sharedPresent = CopyInto(SharedFolder() + "/nwind.mdb", Jet3()) && m_sharedPresent;
}

std::string JetSamples::DebianSource()
{
    return TAVRICK_DEBIAN_SAMPLES "/Monitor.mdb";
}

std::string JetSamples::SharedFolder()
{
    return TAVRICK_TESTDATA "/mdb";
}

std::vector<std::string> JetSamples::All() const
{
    std::vector<std::string> all;
    if (m_debianPresent)
        all.push_back(Debian());
    if (m_sharedPresent) {
        all.push_back(Jet4());
        all.push_back(Jet3());
    }
    return all;
}

std::string RunProgram(const std::vector<std::string> &argv)
{
    int fds[2];
    if (argv.empty() || pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char *> args;
        for (const std::string &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        // execvp needs a null pointer after the last argument.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp fails. _exit skips the exit handlers and buffers inherited from
        // the test program.
        _exit(127);
    }
    // While the parent held this end open, read would never report the end of the output.
    close(fds[1]);
    std::string output;
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    // Waits only after reading to the end, since a child facing a full pipe could not finish.
    if (pid > 0)
        waitpid(pid, &status, 0);
    // Output of a program that failed is dropped, even if it printed something.
    return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? output : std::string();
}

std::vector<std::vector<CsvField>> ParseCsv(const std::string &text)
{
    std::vector<std::vector<CsvField>> records;
    std::vector<CsvField> record;
    CsvField field;
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inQuotes) {
            // Inside quotes "" stands for one quote, so the second is skipped.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field.text += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field.text += c;
            }
        } else if (c == '"') {
            inQuotes = true;
            field.quoted = true;
        } else if (c == ',') {
            record.push_back(field);
            field = {};
        } else if (c == '\n') {
            record.push_back(field);
            records.push_back(record);
            record.clear();
            // Outside quotes a carriage return is dropped; inside it is kept.
            field = {};
        } else if (c != '\r') {
            field.text += c;
        }
    }
    // Keeps a last record that lacks its line feed.
    if (!record.empty() || !field.text.empty()) {
        record.push_back(field);
        records.push_back(record);
    }
    return records;
}
