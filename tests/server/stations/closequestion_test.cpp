// Closing the server: the stations in use are counted, and the question is asked only while
// some are busy, with No as the answer that keeps the server running.

#include "support/recordingprompter.h"
#include "server/stations/closequestion.h"
#include "support/stationfixture.h"

#include <gtest/gtest.h>

using namespace kuv;
TEST(CloseQuestion, CountsOnlyTheStationsWithAUsageRunning)
{
    // Starts without stations, so the first count covers the empty table.
    StationFixture f;
    EXPECT_EQ(stationsInUse(f.cafe.db()), 0);
    f.addStation(QStringLiteral("PC1"), QStringLiteral("127.0.0.5"));
    f.addStationInUse(QStringLiteral("PC2"), 10, {});
    // PC2 and PC3 are in use with different figures, 10 and 0, and both count; the idle PC1 does
    // not.
    f.addStationInUse(QStringLiteral("PC3"), 0, {});
    EXPECT_EQ(stationsInUse(f.cafe.db()), 2);
}

TEST(CloseQuestion, AskedOnlyWhileStationsAreBusyAndYesAloneCloses)
{
    const struct {
        const char *name;
        int busy;
        // Left empty, no answer is scripted and the prompter's default applies, which must keep
        // the server running.
        std::optional<Prompter::Answer> answer; // nothing: the default
        bool asked;
        bool closes;
    } cases[] = {
        {"nothing busy", 0, std::nullopt, false, true},
        {"busy, default", 3, std::nullopt, true, false},
        {"busy, no", 1, Prompter::Answer::No, true, false},
        {"busy, yes", 2, Prompter::Answer::Yes, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new prompter per case, so the message count below belongs to this case alone.
        RecordingPrompter prompter;
        if (c.answer)
            prompter.scriptAnswer(*c.answer);
        EXPECT_EQ(closeConfirmed(prompter, c.busy, QStringLiteral("KUV")), c.closes);
        // Fatal, because at(0) below needs a message. With nothing busy, the close has to be
        // confirmed without any question.
        ASSERT_EQ(prompter.messages().size(), c.asked ? 1 : 0);
        if (c.asked) {
            // The number is put in front of a fixed text, so one busy station reads "1 stations
            // are in use".
            EXPECT_EQ(prompter.messages().at(0).text,
                      QString::number(c.busy)
                          + QStringLiteral(" stations are in use. Closing stops the server: the "
                                           "stations keep counting and are charged when it "
                                           "starts again. Close now?"));
            EXPECT_EQ(prompter.messages().at(0).icon, Prompter::Icon::Question);
        }
    }
}
