// A ZARN decoder on loopback that sends a pack of 2 000 crossings at once (a decoder whose link
// came back, or a buffer emptied), then, two seconds on, more crossings after the operator's
// CAUTION, to tavrick-sh run as a program of its own: the pack is taken within a second, every
// crossing of it once and none tagged, and every crossing after the key is tagged caution.

#include "tests/peers/zarndecoderpeer.h"
#include "tests/support/patience.h"
#include "tests/support/shellprocess.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kRacers = 200;
constexpr std::uint32_t kPack = 2000;
constexpr std::uint32_t kAfterTheKey = 200;

ZarnCrossing Crossing(std::uint32_t sequence)
{
    // Every racer laps in 60 s, a tenth of a second behind the one before.
    const std::uint64_t seconds = 770000000 + (sequence - 1) / kRacers * 60 + (sequence - 1) % kRacers / 10;
    return FieldZarnCrossing(sequence, kRacers, (seconds << 16) + (sequence - 1) % 10 * 6553);
}

std::string Frames(ZarnDecoderPeer &decoder, std::uint32_t first, std::uint32_t count)
{
    std::string frames;
    for (std::uint32_t sequence = first; sequence < first + count; ++sequence)
        frames += decoder.Frame(2, ZarnDecoderPeer::CrossingPayload(Crossing(sequence)));
    return frames;
}

// The lines up to and including the first that starts with the text (all of them when it does
// not come in time).
std::vector<std::string> LinesUntil(ShellProcess &shell, const std::string &start,
                                    std::chrono::milliseconds timeout = kPatience)
{
    std::vector<std::string> lines;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        const std::string line = shell.ReadLine(1000ms);
        if (line.empty())
            continue;
        lines.push_back(line);
        if (line.rfind(start, 0) == 0)
            break;
    }
    return lines;
}

// The entries of the crossing log, as "dump log" prints them.
std::vector<std::string> LogLines(ShellProcess &shell)
{
    shell.Send("dump log");
    std::vector<std::string> entries;
    for (const std::string &line : LinesUntil(shell, "END"))
        if (line.rfind("C", 0) == 0)
            entries.push_back(line);
    return entries;
}

TEST(ZarnPack, APackIsTakenAtOnceAndACautionTagsOnlyTheCrossingsAfterTheKey)
{
    TempDir dir;
    // The shell's link takes the program's options, which leave the header extension off.
    ZarnDecoderPeer decoder(DecoderPeerChannel::Kind::Tcp, false);
    ShellProcess shell(TAVRICK_SH, dir);
    ASSERT_TRUE(shell.Started());
    shell.Send("setnum Miscl DemoMode 0\nopt DecoderType 1\nsetnum Miscl ZARNCommType 1\n"
               "set ZARN IPAddress 127.0.0.1\nsetnum ZARN IPPort " +
               std::to_string(decoder.Channel().TcpPort()) + "\nopen\nflag green\nstates");
    LinesUntil(shell, "STATES");

    const auto sent = std::chrono::steady_clock::now();
    decoder.Send(Frames(decoder, 1, kPack));
    // The pack is all in once the log holds it; asked for every 100 ms meanwhile. A reader that
    // took one frame a pass of 20 ms would need 40 s for it: half of that is given.
    std::size_t logged = 0;
    const auto aFrameAPass = kPack * 20ms;
    while (logged < kPack && std::chrono::steady_clock::now() - sent < aFrameAPass / 2) {
        shell.Send("sleep 100");
        logged = LogLines(shell).size();
    }
    EXPECT_EQ(logged, kPack) << "the pack was taken at once, not a frame a pass";

    // Two seconds after the pack the operator presses CAUTION; then the decoder sends more.
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    shell.Send("sleep " + std::to_string(std::max<long long>(0, 2000 - since.count())) + "\nflag caution\nstates");
    LinesUntil(shell, "STATES");
    decoder.Send(Frames(decoder, kPack + 1, kAfterTheKey));
    const auto afterTheKey = std::chrono::steady_clock::now() + kPatience;
    while (logged < kPack + kAfterTheKey && std::chrono::steady_clock::now() < afterTheKey) {
        shell.Send("sleep 100");
        logged = LogLines(shell).size();
    }
    ASSERT_EQ(logged, kPack + kAfterTheKey);

    shell.Send("passings");
    std::set<std::uint32_t> sequences;
    std::vector<std::string> passings = LinesUntil(shell, "END");
    for (const std::string &line : passings)
        if (line.rfind("D", 0) == 0)
            sequences.insert(static_cast<std::uint32_t>(std::stoul(Field(line, "seq"))));
    EXPECT_EQ(sequences.size(), kPack + kAfterTheKey) << "every crossing taken once";

    std::size_t packTagged = 0, afterUntagged = 0, index = 0;
    for (const std::string &line : LogLines(shell)) {
        const bool caution = Field(line, "flags").find('C') != std::string::npos;
        if (index < kPack)
            packTagged += caution ? 1 : 0;
        else
            afterUntagged += caution ? 0 : 1;
        ++index;
    }
    EXPECT_EQ(index, kPack + kAfterTheKey);
    EXPECT_EQ(packTagged, 0u) << "a flag key never lands on crossings that came before it";
    EXPECT_EQ(afterUntagged, 0u) << "every crossing after the key is a caution crossing";
}

} // namespace
