// The flag buttons' edits of the crossing log and the racers' flag bytes, on a scored race.

#include "core/flaglogedits.h"

#include "tests/engine/racefixture.h"

#include <string>
#include <vector>

namespace {

// Three racers in green: 1001 leads every lap, 1002 follows a second behind, 1003 two seconds
// behind and a lap down at the end.
class FlagLogEdits : public RaceFixture
{
protected:
    void SetUp() override
    {
        RaceFixture::SetUp();
        CrossThreeRacers();
    }

    // The log as "tx:flags" entries, flags as the test shell writes them.
    std::vector<std::string> Log() const
    {
        std::vector<std::string> entries;
        for (const CrossingRecord &crossing : race.m_crossings)
            entries.push_back(std::to_string(crossing.m_txId) + ":" + DescribeCrossingFlags(crossing));
        return entries;
    }
};

} // namespace

TEST_F(FlagLogEdits, CautionTagsTheCrossingsSinceTheLeaderLastLedALapHisIncluded)
{
    EXPECT_TRUE(TagCautionLaps(race));
    EXPECT_EQ(Log(), (std::vector<std::string>{"1001:-", "1002:-", "1003:-", "1001:-", "1002:-",
                                               "1003:-", "1001:C", "1002:C"}));

    // The newest crossing is under caution already: nothing more, and nothing to rescore.
    EXPECT_FALSE(TagCautionLaps(race));
}

TEST_F(FlagLogEdits, TheCautionScanEndsAtACrossingUnderCautionAndClearsScoredCaution)
{
    Cross(1003, 72);
    race.m_crossings[6].m_bCautionScore = 1;
    race.m_crossings[7].m_bCaution = 1;
    race.m_crossings[8].m_bCautionScore = 1;
    EXPECT_TRUE(TagCautionLaps(race));
    EXPECT_EQ(Log(), (std::vector<std::string>{"1001:-", "1002:-", "1003:-", "1001:-", "1002:-",
                                               "1003:-", "1001:S", "1002:C", "1003:C"}));
}

TEST_F(FlagLogEdits, RedFlagTagsTheSameCrossingsAsRestartsAndLeavesCautionAlone)
{
    race.m_crossings[7].m_bCautionScore = 1;
    EXPECT_TRUE(TagRedFlagLaps(race));
    EXPECT_EQ(Log(), (std::vector<std::string>{"1001:-", "1002:-", "1003:-", "1001:-", "1002:-",
                                               "1003:-", "1001:R", "1002:SR"}));
    EXPECT_FALSE(TagRedFlagLaps(race));
}

TEST_F(FlagLogEdits, NeitherScanTagsPastAStartOrRestartButWhatItTaggedIsRescored)
{
    // A crossing of the start lies between the newest crossing and the leader's lap.
    Cross(1003, 72);
    race.m_crossings[7].m_bPreStart = 1;
    EXPECT_TRUE(TagCautionLaps(race));
    EXPECT_EQ(Log(), (std::vector<std::string>{"1001:-", "1002:-", "1003:-", "1001:-", "1002:-",
                                               "1003:-", "1001:-", "1002:P", "1003:C"}));

    race.m_crossings[8].m_bCaution = 0;
    race.m_crossings[7].m_bPreStart = 0;
    race.m_crossings[7].m_bRestart = 1;
    EXPECT_TRUE(TagRedFlagLaps(race));
    EXPECT_EQ(Log(), (std::vector<std::string>{"1001:-", "1002:-", "1003:-", "1001:-", "1002:-",
                                               "1003:-", "1001:-", "1002:R", "1003:R"}));

    // Nothing to tag before the start: nothing to rescore either.
    Cross(1001, 100);
    race.m_crossings.back().m_bPreStart = 1;
    EXPECT_FALSE(TagCautionLaps(race));
    EXPECT_FALSE(TagRedFlagLaps(race));
}

TEST_F(FlagLogEdits, AnEmptySessionIsRescoredAndNothingElseHappens)
{
    race.m_crossings.clear();
    EXPECT_TRUE(TagCautionLaps(race));
    EXPECT_TRUE(TagRedFlagLaps(race));
    EXPECT_TRUE(race.m_crossings.empty());
}

TEST_F(FlagLogEdits, ScoredCautionMarksOnlyTheRacersThatCrossedSinceTheLeadersLap)
{
    for (std::size_t i = 0; i < race.m_racers.GetCount(); ++i)
        race.m_racers[i].m_bRaceToYellowSeen = 1;
    race.TakeFlagKey(FlagKey::CautionScore);
    EXPECT_EQ(Racer(1001).m_bRaceToYellowSeen, 1);
    EXPECT_EQ(Racer(1002).m_bRaceToYellowSeen, 1);
    EXPECT_EQ(Racer(1003).m_bRaceToYellowSeen, 0) << "still racing back to the yellow";

    race.TakeFlagKey(FlagKey::Caution);
    EXPECT_EQ(Racer(1003).m_bRaceToYellowSeen, 1);
}

TEST_F(FlagLogEdits, GreenAgainClearsTheFinishAndTheCountedSinceMarks)
{
    race.m_racers[0].m_bFinished = 1;
    race.m_racers[1].m_bCountedSinceLeaderLap = 1;
    race.TakeFlagKey(FlagKey::Green);
    for (std::size_t i = 0; i < race.m_racers.GetCount(); ++i) {
        EXPECT_EQ(race.m_racers[i].m_bRaceToYellowSeen, 1);
        EXPECT_EQ(race.m_racers[i].m_bFinished, 0);
        EXPECT_EQ(race.m_racers[i].m_bCountedSinceLeaderLap, 0);
    }
}

TEST_F(FlagLogEdits, TheFinishMarkerGoesBeforeTheFinishedLeadersCrossingWhateverCrossedSince)
{
    // The automatic finish has marked the leader on his finishing crossing (70 s); 1002 has
    // crossed since, before the flag went in.
    race.m_racers[0].m_bFinished = 1;
    race.m_racers[1].m_bCountedSinceLeaderLap = 1;
    race.PutFinishMarker();
    EXPECT_EQ(Log(), (std::vector<std::string>{"1001:-", "1002:-", "1003:-", "1001:-", "1002:-",
                                               "1003:-", "20000001:M", "1001:-", "1002:-"}));
    const CrossingRecord &marker = race.m_crossings[6];
    EXPECT_EQ(marker.m_time, race.m_crossings[5].m_time) << "the moment of the key, as the log knows it";
    EXPECT_EQ(marker.m_hits, 255);
    EXPECT_EQ(marker.m_bMinTimeOk, 1);
    EXPECT_EQ(marker.m_bMinPowerOk, 1);
    EXPECT_EQ(race.m_racers[1].m_bCountedSinceLeaderLap, 0);
    EXPECT_EQ(race.m_racers[0].m_bFinished, 1);
}

TEST_F(FlagLogEdits, AFinishByHandGoesAtTheEndAndTheNewestFinishComesOutAgain)
{
    race.PutFinishMarker();
    EXPECT_EQ(Log().back(), "20000001:M");
    // The operator deletes one crossing after the flag; the finish deletes the other.
    Cross(1003, 75);
    race.m_crossings.back().m_bDeleted = 1;
    Cross(1002, 76);
    DeleteAfterFinish(race.m_crossings.back());

    EXPECT_TRUE(RemoveNewestFinishMarker(race));
    race.Rescore(false);
    EXPECT_EQ(Log().size(), 8u + 2u);
    EXPECT_EQ(Log()[8], "1003:D") << "what the operator deleted stays deleted";
    EXPECT_EQ(Log()[9], "1002:-") << "what the finish deleted is restored";
    EXPECT_FALSE(RemoveNewestFinishMarker(race));
}

// A key whose moment lies before crossings that came in after it (the decoder's stored ones
// came later, or live ones after it): its place is after the newest crossing made before it,
// and its laps are tagged from there.
TEST_F(FlagLogEdits, AKeysLapsAreTaggedFromItsPlaceAmongTheDecodersCrossings)
{
    for (std::size_t i = 0; i < race.m_crossings.size(); ++i)
        race.m_crossings[i].m_seq = static_cast<std::uint32_t>(i + 1);
    race.m_crossings.push_back(MakeMarker(kFinishMarkerTx, race.m_crossings.back().m_time));
    const struct
    {
        std::uint32_t madeAfterFrom;
        std::size_t place;
    } cases[] = {
        {7, 6},          // crossings 7 and 8 (and the marker) came after the key
        {1, 0},          // every crossing came after it
        {0xFFFFFFFF, 8}, // none did: after the newest, before the marker put later
    };
    for (const auto &key : cases)
        EXPECT_EQ(KeyPlaceBefore(race, key.madeAfterFrom), key.place) << key.madeAfterFrom;

    EXPECT_TRUE(TagCautionLaps(race, 6));
    EXPECT_EQ(Log(), (std::vector<std::string>{"1001:-", "1002:-", "1003:-", "1001:C", "1002:C",
                                               "1003:C", "1001:-", "1002:-", "20000001:M"}));
    EXPECT_TRUE(TagRedFlagLaps(race, 3));
    EXPECT_EQ(Log(), (std::vector<std::string>{"1001:R", "1002:R", "1003:R", "1001:C", "1002:C",
                                               "1003:C", "1001:-", "1002:-", "20000001:M"}));
}
