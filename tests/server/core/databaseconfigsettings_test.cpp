#include "common/ctlreg.h"
#include "server/core/databasesettings.h"
#include "server/core/db/serverregistry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace kuv;

namespace {

class DatabaseSettingsStore : public ::testing::Test
{
protected:
    QString stored(const QString &valueName) const
    {
        return ServerRegistry::read(m_registry, valueName);
    }

    // A file that cannot be opened reads as empty text, so a check for some content fails instead
    // of passing unnoticed.
    QString fileText() const
    {
        QFile file(m_registry.filePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Declared before the registry, whose path is built from it; it is also removed after the
    // registry object has gone.
    QTemporaryDir m_dir;
    ctlReg m_registry{m_dir.filePath(QStringLiteral("registry.reg"))};
};

// valueNames and storedTexts belong together by index and must have the same length.
struct SaveCase {
    const char *label;
    OptionalDatabase which;
    DatabaseSettings settings;
    QStringList valueNames; // in the order they must be written
    QStringList storedTexts;
};

TEST_F(DatabaseSettingsStore, SavesEachSetUnderItsNamesInOrderAndReadsItBack)
{
    // The kind is stored as a number with a place for its sign: " 1", " 0" and "-1". Blanks at the
    // ends, a quote and a backslash must come back unchanged.
    const SaveCase cases[] = {
        {"account ODBC", OptionalDatabase::Account,
         {DATABASE_KIND_ODBC, QStringLiteral("kuvdsn"), QStringLiteral(" admin "),
          QStringLiteral("se cret\"\\")},
         {QStringLiteral("DatabaseType"), QStringLiteral("DatabaseName"),
          QStringLiteral("DatabaseLoginID"), QStringLiteral("DatabasePassword")},
         {QStringLiteral(" 1"), QStringLiteral("kuvdsn"), QStringLiteral(" admin "),
          QStringLiteral("se cret\"\\")}},
        {"account Native", OptionalDatabase::Account,
         {DATABASE_KIND_NATIVE, QStringLiteral("/srv/kuv/members.db "), QString(), QString()},
         {QStringLiteral("DatabaseType"), QStringLiteral("DatabaseName"),
          QStringLiteral("DatabaseLoginID"), QStringLiteral("DatabasePassword")},
         {QStringLiteral(" 0"), QStringLiteral("/srv/kuv/members.db "), QString(), QString()}},
        {"inventory without a kind", OptionalDatabase::Inventory,
         {DATABASE_KIND_NONE, QStringLiteral("invdsn"), QStringLiteral("clerk"),
          QStringLiteral("pw")},
         {QStringLiteral("InvtDatabaseType"), QStringLiteral("InvtDatabase"),
          QStringLiteral("InvtLogin"), QStringLiteral("InvtPassword")},
         {QStringLiteral("-1"), QStringLiteral("invdsn"), QStringLiteral("clerk"),
          QStringLiteral("pw")}},
    };
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Starts each case from an empty registry. Otherwise the account names would still be
        // listed when the inventory case is compared.
        QFile::remove(m_registry.filePath());

        saveDatabaseSettings(m_registry, c.which, c.settings);

        QStringList names;
        int count = 0;
        m_registry.EnumValues(ServerRegistry::ROOT, ServerRegistry::KEY, names, count);
        // The list has an element ahead of the value names, which mid(1) skips. The rest must
        // match in order, with nothing added.
        EXPECT_EQ(names.mid(1), c.valueNames);
        for (qsizetype i = 0; i < c.valueNames.size(); ++i)
            EXPECT_EQ(stored(c.valueNames[i]), c.storedTexts[i]) << qPrintable(c.valueNames[i]);
        EXPECT_EQ(readDatabaseSettings(m_registry, c.which), c.settings);
    }
}

TEST_F(DatabaseSettingsStore, KindIsStoredAsTextWithALeadingBlank)
{
    saveDatabaseSettings(m_registry, OptionalDatabase::Account,
                         {DATABASE_KIND_ODBC, QStringLiteral("kuvdsn"), {}, {}});
    // Looks at the raw file, where the blank can be seen regardless of how the reading functions
    // treat it.
    EXPECT_TRUE(fileText().contains(QStringLiteral("\"DatabaseType\"=\" 1\""))) << qPrintable(fileText());
}

TEST_F(DatabaseSettingsStore, AccountAndInventorySetsAreIndependent)
{
    const DatabaseSettings account{DATABASE_KIND_ODBC, QStringLiteral("members"),
                                   QStringLiteral("a"), QStringLiteral("b")};
    const DatabaseSettings inventory{DATABASE_KIND_NATIVE, QStringLiteral("/srv/inv.db"),
                                     QStringLiteral("c"), QStringLiteral("d")};
    // Account is saved first and read after inventory was saved, so a value name shared by both
    // sets would show as an overwritten account setting.
    saveDatabaseSettings(m_registry, OptionalDatabase::Account, account);
    saveDatabaseSettings(m_registry, OptionalDatabase::Inventory, inventory);

    EXPECT_EQ(readDatabaseSettings(m_registry, OptionalDatabase::Account), account);
    EXPECT_EQ(readDatabaseSettings(m_registry, OptionalDatabase::Inventory), inventory);
}

// Nothing has been saved, and the kind comes back as native, not as "none".
TEST_F(DatabaseSettingsStore, MissingValuesReadAsNativeWithEmptyTexts)
{
    const DatabaseSettings settings = readDatabaseSettings(m_registry, OptionalDatabase::Inventory);
    EXPECT_EQ(settings, (DatabaseSettings{DATABASE_KIND_NATIVE, {}, {}, {}}));
}

TEST(DatabaseKindText, StoredTextsGiveTheKindIndex)
{
    // A number at the start decides, with blanks around it ignored: "1.0" and "1x" count as 1.
    // Text without a number counts as 0, hence native. Numbers other than 0 and 1 give no kind,
    // and the 20-digit one must not wrap round into a valid kind.
    const struct {
        const char *stored;
        int kindIndex;
    } cases[] = {
        {"", DATABASE_KIND_NATIVE},    {" 0", DATABASE_KIND_NATIVE}, {" 1", DATABASE_KIND_ODBC},
        {"1", DATABASE_KIND_ODBC},     {"  1  ", DATABASE_KIND_ODBC}, {"1.0", DATABASE_KIND_ODBC},
        {"-1", DATABASE_KIND_NONE},    {"2", DATABASE_KIND_NONE},    {"99999999999999999999", DATABASE_KIND_NONE},
        {"ODBC", DATABASE_KIND_NATIVE}, {"1x", DATABASE_KIND_ODBC},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kindIndexFromText(QString::fromLatin1(c.stored)), c.kindIndex) << c.stored;
}

} // namespace
