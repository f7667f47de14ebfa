/*
 * Checks which connection serves the account and inventory databases: their own when it opens,
 * otherwise the café's, with a critical message when a configured one fails. Each test describes
 * its situations as OpenCase rows, and checkOpens() passes them one by one to checkOpen(), which
 * opens, compares and closes again. Every database is seeded with a differently named member, so
 * reading MEMBERS through the resulting connection proves which database really answers.
 * Connection names are shared by the whole process, so whatever a row opened must be closed before
 * the next row runs.
 */
#include "server/core/databasesettings.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/optionaldatabases.h"
#include "support/recordingprompter.h"
#include "support/postgresfixture.h"
#include "support/tempcafe.h"

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <span>

using namespace kuv;
namespace {

const QString ACCOUNT_FAILED = QStringLiteral("Error Loading Account Database!");
const QString INVENTORY_FAILED = QStringLiteral("Error Loading Inventory Database!");

// The values are bound by position, so their order must follow the column list. False means that
// either the prepare or the insert failed; the fixtures assert on it, since a missing member would
// make every later comparison misleading.
bool addMember(const QSqlDatabase &db, const QString &userName)
{
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO MEMBERS (USERNAME, PASSWORD, TIMELEFT, "
                                       "INITIALTIME) VALUES (?, ?, ?, ?)")))
        return false;
    insert.addBindValue(userName);
    insert.addBindValue(QStringLiteral("pw"));
    insert.addBindValue(90.0);
    insert.addBindValue(120.0);
    return insert.exec();
}

// The user names in MEMBERS as the connection sees them; one entry "error: ..." when the
// table cannot be read.
QStringList memberNames(const QSqlDatabase &db)
{
    // A failed read comes back as a list entry and not as an empty list, so a comparison with the
    // expected names fails and shows the database's own error text.
    QSqlQuery select(db);
    if (!select.exec(QStringLiteral("SELECT USERNAME FROM MEMBERS ORDER BY USERNAME")))
        return {QStringLiteral("error: ") + select.lastError().text()};
    QStringList names;
    while (select.next())
        names.append(select.value(0).toString());
    return names;
}

// Lets one table mix both kinds of database. Anything other than Account is opened as the
// inventory.
OpenedDatabase openOptional(OptionalDatabase which, const DatabaseSettings &settings,
                            const QSqlDatabase &cafe, Prompter &prompter)
{
    return which == OptionalDatabase::Account ? openAccountDatabase(settings, cafe, prompter)
                                              : openInventoryDatabase(settings, cafe, prompter);
}

// What one open must end in: which connection serves, and the messages the person saw.
struct Expected {
    // Cafe means the fallback connection serves, Own the separately configured one.
    DatabaseSource source;
    // An empty list is a requirement too: an unconfigured database must fall back without
    // bothering anyone.
    QStringList messages;
    QStringList members; // MEMBERS as read through the resulting connection
};

struct OpenCase {
    const char *label;
    OptionalDatabase which;
    DatabaseSettings settings;
    Expected expected;
};

// Opens one database, checks the result from several sides and leaves no named connection behind.
// The café connection is only borrowed and stays open for the next row.
void checkOpen(OptionalDatabase which, const DatabaseSettings &settings,
               const QSqlDatabase &cafe, const Expected &expected)
{
    RecordingPrompter prompter;
    {
        // The inner block ends the life of this result before the connections are closed below: Qt
        // wants no QSqlDatabase copy left when a named connection is removed.
        const OpenedDatabase opened = openOptional(which, settings, cafe, prompter);
        EXPECT_EQ(opened.source, expected.source);
        EXPECT_TRUE(opened.connection.isOpen());
        // On a fallback the result must carry the café connection's own name; otherwise it carries
        // the fixed name belonging to the database asked for. An inventory row with Own, for
        // example, expects INVENTORY_CONNECTION_NAME.
        const QString expectedConnection =
            expected.source == DatabaseSource::Cafe ? cafe.connectionName()
            : which == OptionalDatabase::Account   ? ACCOUNT_CONNECTION_NAME
                                                   : INVENTORY_CONNECTION_NAME;
        EXPECT_EQ(opened.connection.connectionName(), expectedConnection);
        EXPECT_EQ(memberNames(opened.connection), expected.members);
        // The inventory counts as in use only with a database of its own; falling back to the
        // café's connection leaves it off, although that connection is open and readable.
        if (which == OptionalDatabase::Inventory) {
            EXPECT_EQ(inventoryInUse(opened), expected.source == DatabaseSource::Own);
        }
    }
    EXPECT_EQ(prompter.texts(), expected.messages);
    for (const RecordingPrompter::Message &message : prompter.messages())
        EXPECT_EQ(message.icon, Prompter::Icon::Critical);
    // Both names are closed whatever was opened, so a row need not know which one it used, and a
    // row that fell back goes through the same two calls.
    closeDatabase(ACCOUNT_CONNECTION_NAME);
    closeDatabase(INVENTORY_CONNECTION_NAME);
}

void checkOpens(std::span<const OpenCase> cases, const QSqlDatabase &cafe)
{
    for (const OpenCase &c : cases) {
        // The label is added to every failure inside checkOpen(), which otherwise could not be
        // told apart from row to row.
        SCOPED_TRACE(c.label);
        checkOpen(c.which, c.settings, cafe, c.expected);
    }
}

class OptionalDatabasesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() keeps the test body from running, so no row is judged against
        // an unseeded database.
        ASSERT_TRUE(addMember(m_cafe.db(), QStringLiteral("cafe-member")));
        ASSERT_TRUE(addMember(m_own.db(), QStringLiteral("own-member")));
    }

    // Both files have the same layout, so only the member name tells them apart. MEMBERS must
    // start out empty, as the rows expect exactly one name.
    TempCafe m_cafe;
    TempCafe m_own; // a separate SQLite file with the café layout
};

TEST_F(OptionalDatabasesTest, NativeAndUnconfiguredDatabasesOpenOrFallBack)
{
    const QString existing = m_own.databasePath();
    // The folder exists and only the file does not, so a failed open is due to the missing file
    // and not to a bad path.
    const QString missing = m_own.folder() + QStringLiteral("/missing.db");
    const QStringList cafeMembers{QStringLiteral("cafe-member")};
    const QStringList ownMembers{QStringLiteral("own-member")};
    // Blank names, including those made of spaces or tabs, fall back silently whatever the kind. A
    // name that is filled in but cannot be opened falls back with exactly one message. The kind
    // decides how the name is read: the same existing path opens as Native and fails when no kind
    // is chosen.
    const OpenCase cases[] = {
        {"account blank name", OptionalDatabase::Account,
         {DATABASE_KIND_NATIVE, QString(), {}, {}}, {DatabaseSource::Cafe, {}, cafeMembers}},
        {"account name of blanks only, ODBC", OptionalDatabase::Account,
         {DATABASE_KIND_ODBC, QStringLiteral("   "), {}, {}}, {DatabaseSource::Cafe, {}, cafeMembers}},
        {"account Native existing file", OptionalDatabase::Account,
         {DATABASE_KIND_NATIVE, existing, {}, {}}, {DatabaseSource::Own, {}, ownMembers}},
        {"account Native missing file", OptionalDatabase::Account,
         {DATABASE_KIND_NATIVE, missing, {}, {}},
         {DatabaseSource::Cafe, {ACCOUNT_FAILED}, cafeMembers}},
        {"account no kind chosen: a file path is no data source", OptionalDatabase::Account,
         {DATABASE_KIND_NONE, existing, {}, {}},
         {DatabaseSource::Cafe, {ACCOUNT_FAILED}, cafeMembers}},
        {"account ODBC unknown data source", OptionalDatabase::Account,
         {DATABASE_KIND_ODBC, QStringLiteral("nosuchdsn"), QStringLiteral("u"),
          QStringLiteral("p")},
         {DatabaseSource::Cafe, {ACCOUNT_FAILED}, cafeMembers}},
        {"inventory unconfigured", OptionalDatabase::Inventory,
         {DATABASE_KIND_NATIVE, QString(), {}, {}}, {DatabaseSource::Cafe, {}, cafeMembers}},
        {"inventory name of blanks only", OptionalDatabase::Inventory,
         {DATABASE_KIND_NATIVE, QStringLiteral(" \t "), {}, {}},
         {DatabaseSource::Cafe, {}, cafeMembers}},
        {"inventory Native missing file", OptionalDatabase::Inventory,
         {DATABASE_KIND_NATIVE, missing, {}, {}},
         {DatabaseSource::Cafe, {INVENTORY_FAILED}, cafeMembers}},
        {"inventory Native existing file", OptionalDatabase::Inventory,
         {DATABASE_KIND_NATIVE, existing, {}, {}}, {DatabaseSource::Own, {}, ownMembers}},
    };
    checkOpens(cases, m_cafe.db());
    // SQLite by default creates a file that is not there when opening it, which would turn a
    // mistyped path into an empty database that seems to work.
    EXPECT_FALSE(QFileInfo::exists(missing)) << "a missing database file must not be created";
}

TEST_F(OptionalDatabasesTest, AConnectionNameInUseIsAFailedOpenAndKeepsTheOtherConnection)
{
    RecordingPrompter prompter;
    const DatabaseSettings settings{DATABASE_KIND_NATIVE, m_own.databasePath(), {}, {}};
    {
        const OpenedDatabase first = openAccountDatabase(settings, m_cafe.db(), prompter);
        // The same settings opened well a moment ago, so only the connection name already being
        // taken can make this one fall back.
        const OpenedDatabase second = openAccountDatabase(settings, m_cafe.db(), prompter);
        EXPECT_EQ(first.source, DatabaseSource::Own);
        EXPECT_EQ(second.source, DatabaseSource::Cafe);
        EXPECT_EQ(prompter.texts(), QStringList{ACCOUNT_FAILED});
        // QSqlDatabase::addDatabase() replaces a connection of the same name, which would cut off
        // the first holder. Reading through the first result shows it still reaches its own file.
        EXPECT_EQ(memberNames(first.connection), QStringList{QStringLiteral("own-member")});
    }
    closeDatabase(ACCOUNT_CONNECTION_NAME);
}

// The account and inventory databases reached as an ODBC data source on a real PostgreSQL.
class OptionalOdbcDatabasesTest : public PostgresTest
{
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so this one
        // has to look for it before it touches the server.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Comes before the early return below because the café is new for each test, while the
        // PostgreSQL table is created once.
        ASSERT_TRUE(addMember(m_cafe.db(), QStringLiteral("cafe-member")));
        if (s_membersCreated)
            return;
        // The text that comes back is the error, and empty means success. The login gets SELECT
        // and nothing more, which is all that memberNames() needs.
        const QString why = server().runSql(
            QStringLiteral("CREATE TABLE MEMBERS (USERNAME text, PASSWORD text, "
                           "TIMELEFT double precision, INITIALTIME double precision);"
                           "INSERT INTO MEMBERS VALUES ('pg-member', 'pw', 30, 60);"
                           "GRANT SELECT ON MEMBERS TO %1;")
                .arg(PostgresServer::LOGIN));
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        // Set only after success, so a failed creation is tried again by the next test instead of
        // being taken as done.
        s_membersCreated = true;
    }

    // Static because gtest builds a new fixture object for each test; a second CREATE TABLE for
    // the same table would fail.
    static inline bool s_membersCreated = false;
    TempCafe m_cafe;
};

TEST_F(OptionalOdbcDatabasesTest, OpensWithTheSettingsLoginAndPasswordOrFallsBack)
{
    const QStringList cafeMembers{QStringLiteral("cafe-member")};
    const QStringList pgMembers{QStringLiteral("pg-member")};
    const QString dsn = PostgresServer::ODBC_DSN;
    const QString login = PostgresServer::LOGIN;
    const QString password = PostgresServer::PASSWORD;
    // The rows share one data source and vary the login, password or kind, so a fallback can be
    // traced to the one value that changed. The Native row shows that a data source name is not
    // tried over ODBC when the kind says file.
    const OpenCase cases[] = {
        {"account, right password", OptionalDatabase::Account,
         {DATABASE_KIND_ODBC, dsn, login, password}, {DatabaseSource::Own, {}, pgMembers}},
        {"account, wrong password", OptionalDatabase::Account,
         {DATABASE_KIND_ODBC, dsn, login, password + QStringLiteral("x")},
         {DatabaseSource::Cafe, {ACCOUNT_FAILED}, cafeMembers}},
        {"account, no login", OptionalDatabase::Account,
         {DATABASE_KIND_ODBC, dsn, QString(), QString()},
         {DatabaseSource::Cafe, {ACCOUNT_FAILED}, cafeMembers}},
        {"account, Native kind with a data source name", OptionalDatabase::Account,
         {DATABASE_KIND_NATIVE, dsn, login, password},
         {DatabaseSource::Cafe, {ACCOUNT_FAILED}, cafeMembers}},
        {"inventory, its own password", OptionalDatabase::Inventory,
         {DATABASE_KIND_ODBC, dsn, login, password}, {DatabaseSource::Own, {}, pgMembers}},
        {"inventory, wrong password", OptionalDatabase::Inventory,
         {DATABASE_KIND_ODBC, dsn, login, QStringLiteral("wrong")},
         {DatabaseSource::Cafe, {INVENTORY_FAILED}, cafeMembers}},
    };
    checkOpens(cases, m_cafe.db());
}

} // namespace
