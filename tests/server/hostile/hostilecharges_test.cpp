// Hostile texts typed as an other-charge description into the café's price list: each is
// kept as typed (up to the list's 40 characters), priced when chosen again, and changes no
// other row.

#include "hostiletexts.h"

#include "server/billing/othersdesclist.h"
#include "server/core/db/sqlrunner.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

using namespace kuv;
using namespace Qt::StringLiterals;

namespace {

class HostileChargeDescription : public ::testing::TestWithParam<HostileText>
{
protected:
    // Gives -1 when the query fails or brings no row, a value no real count can have. The table
    // name becomes part of the statement, as a bound value cannot stand for a table, so pass only
    // literals.
    qint64 count(const char *table) const
    {
        auto query = runQuery(cafe.db(), u"SELECT COUNT(*) FROM "_s + QLatin1String(table));
        return query && query->next() ? query->value(0).toLongLong() : -1;
    }

    QList<qint64> tableSizes() const
    {
        // OTHERSDESC must stay first: the test raises element 0 by one for the row it adds.
        return {count("OTHERSDESC"), count("PC"), count("ACCOUNTING"), count("MEMBERS"), count("USERS")};
    }

    TempCafe cafe;
};

TEST_P(HostileChargeDescription, IsKeptAsTypedAndPricedWhenChosen)
{
    const QString text = GetParam().text;
    // Only the 2000-letter text is cut here; left() returns a shorter one whole.
    const QString kept = text.left(OthersDescList::DESCRIPTION_LENGTH);
    OthersDescList list(cafe.db());
    ASSERT_TRUE(list.requery());
    QList<qint64> expected = tableSizes();
    expected[0] += 1;

    // The last row is the blank one for a new charge: with 3 charges saved, newRow is 3 and the
    // reread must find 4 entries.
    const int newRow = list.rowCount() - 1;
    ASSERT_TRUE(list.setData(list.index(newRow, OthersDescList::DescriptionColumn), text));
    ASSERT_TRUE(list.setData(list.index(newRow, OthersDescList::UnitPriceColumn), u"2.50"_s));

    // A second list reads the table afresh, so the checks see what was stored and not what the
    // first list remembers.
    OthersDescList again(cafe.db());
    ASSERT_TRUE(again.requery());
    ASSERT_EQ(again.entries().size(), newRow + 1);
    EXPECT_EQ(again.entries().last().description, kept);
    EXPECT_EQ(again.unitPriceFor(kept), Money::fromDouble(2.5));
    EXPECT_EQ(tableSizes(), expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileChargeDescription, ::testing::ValuesIn(hostileTexts()),
                         [](const auto &info) { return hostileName(info); });

} // namespace
