#pragma once

#include "engine/resultsfiles.h"

#include <atomic>

// The Timing page as the results files see it: a decoder kind, sequence counter and session's
// first sequence to set,
// and what a read told. With a race given, the qualifying order is
// rebuilt as the page does.
class FakeResultsPage : public CResultsFilePage, public CResultsReadView
{
public:
    explicit FakeResultsPage(CRaceData *race = nullptr) : m_race(race) {}

    int DecoderType() const override { return decoderType; }
    std::uint32_t DecoderSequence() const override { return sequence; }
    std::uint32_t SessionFirstSequence() const override { return firstSequence; }
    CResultsReadView &ReadView() override { return *this; }
    void SessionReplaced() override { ++sessionReplaced; }
    void CrossingsLogged(std::size_t crossings) override { grownTo = crossings; }
    void RebuildQualifyingOrder() override
    {
        if (m_race)
            m_race->RebuildQualifyingOrder();
    }

    int decoderType = 1;
    std::atomic<std::uint32_t> sequence{0};
    std::atomic<std::uint32_t> firstSequence{0};
    int sessionReplaced = 0;
    std::size_t grownTo = 0;

private:
    CRaceData *m_race;
};
