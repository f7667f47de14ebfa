/*
 * Checks the purge of one calendar month of usage records, from the question to the log entry, and
 * the console button that starts it. The database is filled, the clock set and the answer scripted
 * before the purge runs, because its result depends on all three. Afterwards the outcome is
 * compared with the records left, the log, the status texts and the messages shown. One test makes
 * the database refuse a deletion halfway, to show that the month goes as a whole or not at all.
 */
#include "server/console/purgebutton.h"
#include "server/billing/purgeusagerecords.h"
#include "support/refusingtrigger.h"
#include "support/consolefixture.h"
#include "support/incomefixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using namespace kuv;
namespace {

using Answer = Prompter::Answer;

// Usage records of the income fixture by ID: 1-4, 8, 9 on 15 July 2026, 5 on 15 July 2025,
// 6 on 3 July 2026, 7 in June 2026, 10 on 16 July 2026, 11 on 20 July 2025, 12 on 31 July
// 2026, 13 in August 2026.
const std::vector<int> EVERY_RECORD = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};

// Sorted by ID, so the result compares directly with a written list. A failed query gives an empty
// list, which matches none of the lists expected here.
std::vector<int> remainingIds(const QSqlDatabase &db)
{
    std::vector<int> ids;
    auto query = runQuery(db, QStringLiteral("SELECT ID FROM ACCOUNTING ORDER BY ID"));
    while (query && query->next())
        ids.push_back(query->value(0).toInt());
    return ids;
}

// Returns -1 for a failed query, so that it can't be taken for an empty table. The name is joined
// into the SQL because a table name cannot be a bound value.
int rowCount(const QSqlDatabase &db, const QString &table)
{
    auto query = runQuery(db, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return query && query->next() ? query->value(0).toInt() : -1;
}

QStringList logMessages(const ActivityLog &log)
{
    QStringList messages;
    for (const ActivityLog::Entry &entry : log.entries())
        messages.append(entry.message);
    return messages;
}

struct PurgeCase {
    const char *name;
    QDate calendar;
    QDate today;
    Answer answer;
    PurgeOutcome outcome;
    std::vector<int> remaining;
    QStringList log;
    QStringList statusTexts;
};

class PurgeTest : public testing::TestWithParam<PurgeCase>
{
protected:
    void SetUp() override { income::fill(m_console.cafe.db()); }

    ConsoleFixture m_console;
};

const QStringList PROGRESS_THEN_EMPTY = {PurgeTexts::PROGRESS, QString()};

TEST_P(PurgeTest, DeletesTheCalendarsMonthOfItsOwnYearOnlyAfterYes)
{
    const PurgeCase &c = GetParam();
    m_console.clock.setNow(QDateTime(c.today, QTime(10, 0)));
    m_console.prompter.scriptAnswer(c.answer);
    // The spy must be connected before the purge, which sets and clears the status text before it
    // returns; reading the text afterwards would show just the empty end state.
    QSignalSpy status(&m_console.status, &StatusText::changed);

    EXPECT_EQ(purgeUsageRecords(m_console.context, c.calendar), c.outcome);

    const QSqlDatabase db = m_console.cafe.db();
    EXPECT_EQ(remainingIds(db), c.remaining);
    EXPECT_EQ(logMessages(m_console.log), c.log);
    QStringList shown;
    for (const QList<QVariant> &signal : status)
        shown.append(signal.value(0).toString());
    EXPECT_EQ(shown, c.statusTexts);
    // first() needs a non-empty list, so a missing question ends the test here.
    ASSERT_FALSE(m_console.prompter.messages().isEmpty());
    const RecordingPrompter::Message &question = m_console.prompter.messages().first();
    EXPECT_EQ(question.text, QStringLiteral("Do you want to Purge Accounting file ?"));
    EXPECT_EQ(question.title, QStringLiteral("Purge Accounting File"));
    EXPECT_EQ(question.icon, Prompter::Icon::Question);
    // The question is the single message even when the current month is kept: that result is told
    // by the return value, not by a second message.
    EXPECT_EQ(m_console.prompter.messages().size(), 1);
    // Other charges and cash records are never touched.
    EXPECT_EQ(rowCount(db, QStringLiteral("BILLOTHERS")), 5);
    EXPECT_EQ(rowCount(db, QStringLiteral("CASH")), 4);
}

// The calendar's year and month choose the records, and its day does not narrow them: 31 July 2026
// removes 1 to 4, 6, 8, 9, 10 and 12 but leaves 5 and 11 of July 2025. The current month is
// recognised by its year too, so July 2025 can go while today is in July 2026. A kept current
// month still shows the progress text, whereas a No ends the purge before any status change.
INSTANTIATE_TEST_SUITE_P(
    Fixture, PurgeTest,
    testing::Values(
        PurgeCase{"MarchOrJuneWhileTodayIsLater", QDate(2026, 6, 10), QDate(2026, 12, 13), Answer::Yes,
                  PurgeOutcome::Purged, {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13},
                  {QStringLiteral("Accounting database purge month -> 6")}, PROGRESS_THEN_EMPTY},
        PurgeCase{"SameMonthOfLastYearLeavesThisYearsAlone", QDate(2025, 7, 1), QDate(2026, 7, 20),
                  Answer::Yes, PurgeOutcome::Purged, {1, 2, 3, 4, 6, 7, 8, 9, 10, 12, 13},
                  {QStringLiteral("Accounting database purge month -> 7")}, PROGRESS_THEN_EMPTY},
        PurgeCase{"WholeMonthFromFirstToLastSecond", QDate(2026, 7, 31), QDate(2026, 8, 2),
                  Answer::Yes, PurgeOutcome::Purged, {5, 7, 11, 13},
                  {QStringLiteral("Accounting database purge month -> 7")}, PROGRESS_THEN_EMPTY},
        PurgeCase{"CurrentMonthIsNeverPurged", QDate(2026, 7, 2), QDate(2026, 7, 20), Answer::Yes,
                  PurgeOutcome::CurrentMonthKept, EVERY_RECORD, {}, PROGRESS_THEN_EMPTY},
        PurgeCase{"NoChangesNothing", QDate(2026, 6, 10), QDate(2026, 12, 13), Answer::No,
                  PurgeOutcome::Declined, EVERY_RECORD, {}, {}}),
    [](const testing::TestParamInfo<PurgeCase> &info) { return std::string(info.param.name); });

TEST(Purge, AFailureHalfwayDeletesNothingAndSaysSo)
{
    ConsoleFixture console;
    income::fill(console.cafe.db());
    // Record 4 refuses to go, after records 1 to 3 of the same month have gone: FAIL keeps
    // the statement's earlier deletes, so only the transaction can undo them.
    refuseChange(console.cafe.db(), QStringLiteral("ACCOUNTING"), QStringLiteral("DELETE"),
                 QStringLiteral("record is locked"), QStringLiteral("OLD.ID = 4"), Refusal::Fail);
    // With August as today, July is a past month; a July clock would keep the month and the
    // trigger would never be reached.
    console.clock.setNow(QDateTime(QDate(2026, 8, 20), QTime(10, 0)));
    console.prompter.scriptAnswer(Answer::Yes);

    EXPECT_EQ(purgeUsageRecords(console.context, QDate(2026, 7, 15)), PurgeOutcome::Failed);

    EXPECT_EQ(remainingIds(console.cafe.db()), EVERY_RECORD);
    EXPECT_TRUE(logMessages(console.log).isEmpty());
    EXPECT_TRUE(console.status.text().isEmpty());
    ASSERT_EQ(console.prompter.messages().size(), 2);
    const RecordingPrompter::Message &told = console.prompter.messages().last();
    // The fixed text comes first and the database's own message is included, so the user learns
    // the reason.
    EXPECT_TRUE(told.text.startsWith(PurgeTexts::FAILED)) << told.text.toStdString();
    EXPECT_TRUE(told.text.contains(QStringLiteral("record is locked")));
    EXPECT_EQ(told.title, QStringLiteral("Purge Accounting File"));
    EXPECT_EQ(told.icon, Prompter::Icon::Critical);
}

TEST(PurgeButton, PurgesTheCalendarsMonthAndIsEnabledAgainAfterwards)
{
    ConsoleFixture console;
    income::fill(console.cafe.db());
    console.clock.setNow(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    PurgeButton button(console.context, [] { return QDate(2026, 6, 10); });
    EXPECT_EQ(button.objectName(), QStringLiteral("cmdPurge"));
    EXPECT_EQ(button.text(), QStringLiteral("Purge Report for this month"));

    // No comes first, so all 13 records are still there when Yes follows.
    for (const Answer answer : {Answer::No, Answer::Yes}) {
        bool enabledWhileAsking = true;
        console.prompter.scriptAnswer(answer);
        QObject::connect(&console.status, &StatusText::changed, &button,
                         [&] { enabledWhileAsking = button.isEnabled(); });
        button.click();
        EXPECT_TRUE(button.isEnabled());
        // A declined purge changes no status text, so the flag gets no sample then and is checked
        // for Yes alone.
        if (answer == Answer::Yes)
            EXPECT_FALSE(enabledWhileAsking);
    }
    EXPECT_EQ(remainingIds(console.cafe.db()), (std::vector<int>{1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}));
}

} // namespace
