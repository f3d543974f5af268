/*
 * Keeps the highest log index seen for each transponder and for the two caution kinds, so that an
 * answer needs no walk through the log. Entries come in through Take, which never lowers an index
 * already held. Inserted first shifts the indices behind the insertion point, and falls back to
 * Rebuild when the sizes do not fit. m_size ties the answers to one length of the log.
 */
#include "engine/logindex.h"

void LogIndex::Rebuild(const CrossingArray &log)
{
    m_newest.clear();
    m_caution.reset();
    m_cautionScore.reset();
    m_size = 0;
    // Appended advances m_size, which so serves as the running index.
    for (const CrossingRecord &entry : log)
        Appended(entry, m_size);
}

void LogIndex::Restart(std::size_t size, std::optional<std::size_t> caution,
                       std::optional<std::size_t> cautionScore, std::size_t transponders)
{
    m_newest.clear();
    m_newest.reserve(transponders);
    m_caution = caution;
    m_cautionScore = cautionScore;
    m_size = size;
}

void LogIndex::Appended(const CrossingRecord &entry, std::size_t at)
{
    Take(entry, at);
    m_size = at + 1;
}

std::optional<std::size_t> LogIndex::NewestCaution(bool raceToYellow) const
{
    // With caution at 40 and caution-score at 55, racing to yellow gives 55, otherwise 40.
    if (raceToYellow && m_cautionScore && (!m_caution || *m_caution < *m_cautionScore))
        return m_cautionScore;
    return m_caution;
}

void LogIndex::Take(const CrossingRecord &entry, std::size_t at)
{
    const auto [newest, added] = m_newest.try_emplace(entry.m_txId, at);
    if (!added && newest->second < at)
        newest->second = at;
    if (entry.m_bCaution && (!m_caution || *m_caution < at))
        m_caution = at;
    if (entry.m_bCautionScore && (!m_cautionScore || *m_cautionScore < at))
        m_cautionScore = at;
}

void LogIndex::Inserted(const CrossingArray &log, std::size_t at)
{
    // The log already holds the new entry, so it must be exactly one longer than the size known
    // here.
    if (m_size + 1 != log.size()) {
        Rebuild(log);
        return;
    }
    // Entries from the index on moved one place up; a crossing appended moves none.
    if (at < m_size) {
        // An insertion at 5 turns an index of 7 into 8 and leaves 4 alone.
        for (auto &entry : m_newest)
            if (entry.second >= at)
                ++entry.second;
        for (std::optional<std::size_t> *index : {&m_caution, &m_cautionScore})
            if (*index && **index >= at)
                ++**index;
    }
    // Taken after the shift, which would otherwise move the new entry's own index too.
    Take(log[at], at);
    m_size = log.size();
}

std::optional<std::size_t> LogIndex::NewestOf(std::int32_t txId) const
{
    const auto found = m_newest.find(txId);
    return found == m_newest.end() ? std::nullopt : std::optional(found->second);
}

bool LogIndex::Agrees(const CrossingArray &log, std::int32_t txId) const
{
    if (!Describes(log))
        return false;
    // A transponder with no entry passes; only an index that is held is compared with the log.
    const std::optional<std::size_t> newest = NewestOf(txId);
    if (newest && log[*newest].m_txId != txId)
        return false;
    if (m_caution && !log[*m_caution].m_bCaution)
        return false;
    return !m_cautionScore || log[*m_cautionScore].m_bCautionScore;
}
