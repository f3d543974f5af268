/*
 * Keeps the flag keys sorted by moment, which the binary searches in FlagsAt and Merge rely on.
 * Add and MoveAfter can raise a moment but not lower it, so the order holds. Describe and Parse
 * turn one key into a text line and back, with its flags as letters.
 */
#include "engine/flagtimeline.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr std::string_view kKeyLine = "Key ";

} // namespace

void FlagTimeline::Add(const Entry &entry)
{
    Entry added = entry;
    // A moment below the last one is raised to it: 480 after 500 is stored as 500.
    if (!m_entries.empty())
        added.moment = std::max(added.moment, m_entries.back().moment);
    m_entries.push_back(added);
}

FlagBytes FlagTimeline::FlagsAt(std::int64_t time, const FlagBytes &now) const
{
    // With keys at 100 and 200, a crossing at 100 takes the flags before the first key, 150 those
    // before the second, and 201 gets now.
    const auto first = std::lower_bound(m_entries.begin(), m_entries.end(), time,
                                        [](const Entry &entry, std::int64_t t) { return entry.moment < t; });
    return first == m_entries.end() ? now : first->before;
}

void FlagTimeline::MoveAfter(std::size_t from, std::int64_t time)
{
    for (std::size_t i = from; i < m_entries.size(); ++i)
        m_entries[i].moment = std::max(m_entries[i].moment, time);
}

void FlagTimeline::Merge(const std::vector<Entry> &entries)
{
    for (const Entry &entry : entries) {
        // Goes behind keys of an equal moment, so ties keep the order in which they were taken in.
        const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), entry.moment,
                                         [](std::int64_t t, const Entry &e) { return t < e.moment; });
        const bool there = std::find(m_entries.begin(), m_entries.end(), entry) != m_entries.end();
        if (!there)
            m_entries.insert(at, entry);
    }
}

std::string FlagTimeline::Describe(const Entry &entry)
{
    std::string line(kKeyLine);
    if (entry.moment == kBeforeAnyCrossing)
        line += '-';
    else
        line += std::to_string(entry.moment);
    line += ' ';
    line += static_cast<char>(entry.key);
    line += ' ';
    line += FlagLettersOf(entry.before);
    return line;
}

bool FlagTimeline::Parse(std::string_view line, Entry &entry)
{
    if (line.substr(0, kKeyLine.size()) != kKeyLine || line.find(',') != std::string_view::npos)
        return false;
    line.remove_prefix(kKeyLine.size());
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos)
        return false;
    const std::string_view moment = line.substr(0, blank);
    line.remove_prefix(blank + 1);
    if (moment == "-") {
        entry.moment = kBeforeAnyCrossing;
    } else {
        // The number must fill the whole field, so 12x is refused; entry.moment may be overwritten
        // even then.
        const auto [end, error] = std::from_chars(moment.data(), moment.data() + moment.size(), entry.moment);
        if (error != std::errc() || end != moment.data() + moment.size())
            return false;
    }
    if (line.size() < 3 || line[1] != ' ')
        return false;
    // Must hold each FlagKey letter: a key missing here would be written by Describe but refused
    // by Parse.
    static constexpr std::string_view kKeys = "PGCSRFO";
    if (kKeys.find(line[0]) == std::string_view::npos)
        return false;
    entry.key = static_cast<FlagKey>(line[0]);
    entry.before = FlagBytesOfLetters(line.substr(2));
    return true;
}

std::string FlagLettersOf(const FlagBytes &flags)
{
    std::string letters;
    if (flags.preStart)
        letters += 'P';
    if (flags.caution)
        letters += 'C';
    if (flags.cautionScore)
        letters += 'S';
    if (flags.redFlag)
        letters += 'R';
    if (flags.finish)
        letters += 'F';
    // The dash keeps the field from being empty, which Parse would refuse as too short.
    return letters.empty() ? "-" : letters;
}

FlagBytes FlagBytesOfLetters(std::string_view letters)
{
    const auto has = [letters](char letter) -> std::uint8_t {
        return letters.find(letter) != std::string_view::npos ? 1 : 0;
    };
    // Order does not matter, and a dash matches no letter, so it gives all zeros.
    return {has('P'), has('C'), has('S'), has('R'), has('F')};
}
