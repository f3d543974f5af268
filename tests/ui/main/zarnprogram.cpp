/*
 * Runs the program as a child process and talks to it in text lines, while a decoder peer on this
 * side answers it over TCP. The constructor writes the settings, the peer's port among them, so it
 * has to be done before Launch starts the child. Replies come in through ReadOne, on which the
 * other readers build and which sets box lines aside. An empty line from it means that nothing
 * came, and ends the loop that was reading. Kill and EndedAfterTerminate drop the process object;
 * until the next Launch, sends do nothing and reads give an empty line.
 */
#include "tests/ui/main/zarnprogram.h"

#include "engine/settingsstore.h"
#include "tests/support/patience.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

std::size_t StatusRequests(const std::vector<ZarnDecoderPeer::Request> &requests)
{
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(),
                                                  [](const auto &request) { return request.id == 0x8001; }));
}

} // namespace

ZarnProgram::ZarnProgram()
    : m_platform("QT_QPA_PLATFORM", "offscreen"), m_config("XDG_CONFIG_HOME", m_dir.File("config").c_str()),
      m_decoder(DecoderPeerChannel::Kind::Tcp, false)
{
    // The global store pointer refers to this local object, so it is cleared before the scope ends
    // and would otherwise dangle.
    CSettingsStore store(m_dir.File("tavrick.QSX"));
    SetSettingsStore(&store);
    WriteSettingDword(kSettingsRoot, "Miscl", "DemoMode", 0);
    WriteSettingDword(kSettingsRoot, "Miscl", "DecoderType", 1);
    WriteSettingDword(kSettingsRoot, "Miscl", "ZARNCommType", 1);
    WriteSettingDword(kSettingsRoot, "Miscl", "UseMac", 0);
    WriteSettingString(kSettingsRoot, "ZARN", "IPAddress", "127.0.0.1");
    WriteSettingDword(kSettingsRoot, "ZARN", "IPPort", static_cast<std::uint32_t>(m_decoder.Channel().TcpPort()));
    SetSettingsStore(nullptr);
    // A decoder answers the status requests, so that the link never falls silent.
    m_decoder.AnswerStatusWith(ZarnDecoderPeer::StatusPayload(0x24A, 1, false, "00", "", ""));
}

ZarnProgram::~ZarnProgram()
{
    // The members go after this in reverse order: the program before the decoder it talks to, the
    // folder last.
    m_decoder.StopTimingOn();
}

void ZarnProgram::Setting(const char *key, std::uint32_t value)
{
    CSettingsStore store(m_dir.File("tavrick.QSX"));
    SetSettingsStore(&store);
    WriteSettingDword(kSettingsRoot, "Miscl", key, value);
    SetSettingsStore(nullptr);
}

void ZarnProgram::Launch(const std::vector<std::string> &arguments)
{
    // Counted before the start: a quick first request counted as old would leave the wait below
    // needing one more.
    const std::size_t asked = StatusRequests(m_decoder.Requests());
    m_program = std::make_unique<ShellProcess>(TAVRICK_DRIVER, m_dir, arguments);
    // A failed ASSERT leaves only this function; the calling test goes on, with m_program set and
    // Running() true.
    ASSERT_TRUE(m_program->Started());
    // The program's first request comes on its new connection; what went before it went to the
    // connection of the program that was killed.
    ASSERT_TRUE(m_decoder.WaitForRequest([asked](const auto &requests) { return StatusRequests(requests) > asked; },
                                         10000));
    m_decoder.SendFrame(1,
                        ZarnDecoderPeer::InfoPayload("ZARN-DECODER-0042", "2.4A", "10:20:30 Jan 05, 2024", "", false));
}

void ZarnProgram::Kill()
{
    m_program->Kill();
    m_program.reset();
}

int ZarnProgram::EndedAfterTerminate()
{
    const int status = m_program->Wait();
    m_program.reset();
    return status;
}

void ZarnProgram::Send(const std::string &line)
{
    if (m_program)
        m_program->Send(line);
}

std::string ZarnProgram::Command(const std::string &command, const std::string &key)
{
    Send(command);
    for (int i = 0; i < 10000 && m_program; ++i) {
        const std::string line = NextLine();
        if (line.empty() || line.starts_with(key))
            return line;
    }
    return {};
}

std::string ZarnProgram::ReadOne()
{
    if (!m_program)
        return {};
    // "BOX Saved" is kept as "Saved", the prefix being four characters.
    const std::string line = m_program->ReadLine(kPatience);
    if (line.starts_with("BOX "))
        m_boxes.push_back(line.substr(4));
    return line;
}

std::string ZarnProgram::NextLine()
{
    for (int i = 0; i < 1000; ++i) {
        const std::string line = ReadOne();
        if (!line.starts_with("BOX "))
            return line;
    }
    return {};
}

bool ZarnProgram::WaitForBox(const std::string &start)
{
    const auto told = [&] {
        return std::any_of(m_boxes.begin(), m_boxes.end(),
                           [&](const std::string &box) { return box.starts_with(start); });
    };
    // Lines that are no boxes are read and dropped here, so an answer still unread is lost to a
    // later Command.
    for (int i = 0; i < 1000 && !told(); ++i) {
        if (ReadOne().empty())
            return false;
    }
    return told();
}

std::vector<std::string> ZarnProgram::Dump()
{
    // The first element is the FLAG line, or an empty string if none came, so the result has at
    // least one element.
    std::vector<std::string> lines{Command("dump", "FLAG")};
    for (;;) {
        const std::string line = NextLine();
        if (line.empty() || line == "END")
            break;
        lines.push_back(line);
    }
    return lines;
}

std::uint32_t ZarnProgram::RecoveryCounter() const
{
    const std::string text = ReadFileBytes(m_dir.File("recovery.csv"));
    const std::size_t at = text.find("SEQ_NUM,");
    if (at == std::string::npos)
        return 0;
    // The 8 skips "SEQ_NUM,"; "SEQ_NUM,57" gives 57, as strtoul stops at the first character that
    // is no digit.
    return static_cast<std::uint32_t>(std::strtoul(text.c_str() + at + 8, nullptr, 10));
}
