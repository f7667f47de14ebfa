#include "server/core/db/postgresaddress.h"

#include <gtest/gtest.h>

using namespace kuv;

using namespace Qt::StringLiterals;

namespace {

struct AcceptedCase {
    const char *name;
    QString text;
    QString user, host;
    int port;
    QString database, options;
};

class AcceptedAddress : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedAddress, GivesItsParts)
{
    const AcceptedCase &c = GetParam();
    EXPECT_TRUE(isPostgresAddress(c.text));
    const Result<PostgresAddress> address = parsePostgresAddress(c.text);
    ASSERT_TRUE(address) << address.error().toStdString();
    EXPECT_EQ(address->user, c.user);
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
    EXPECT_EQ(address->database, c.database);
    EXPECT_EQ(address->connectOptions, c.options);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AcceptedAddress,
    testing::Values(
        AcceptedCase{"Full", u"postgresql://cafe@db.branch:6543/kuv"_s, u"cafe"_s, u"db.branch"_s, 6543, u"kuv"_s, {}},
        AcceptedCase{"DefaultPort", u"  postgres://cafe@10.0.0.5/kuv  "_s, u"cafe"_s, u"10.0.0.5"_s, 5432, u"kuv"_s, {}},
        AcceptedCase{"EncodedNames", u"postgresql://caf%C3%A9@host/shop%20one"_s, u"café"_s, u"host"_s, 5432, u"shop one"_s, {}},
        AcceptedCase{"Options", u"postgresql://u@h/d?sslmode=require&connect_timeout=3"_s, u"u"_s, u"h"_s, 5432, u"d"_s,
                     u"sslmode=require;connect_timeout=3"_s}),
    [](const auto &info) { return std::string(info.param.name); });

struct RefusedCase {
    const char *name;
    QString text;
    QString why;
};

class RefusedAddress : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedAddress, SaysWhyAndNeverShowsAPassword)
{
    const RefusedCase &c = GetParam();
    const Result<PostgresAddress> address = parsePostgresAddress(c.text);
    EXPECT_FALSE(address);
    const QString error = address.error();
    EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
    EXPECT_FALSE(error.contains(u"s3cret"_s)) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RefusedAddress,
    testing::Values(
        RefusedCase{"Password", u"postgresql://cafe:s3cret@host/kuv"_s, u"holds a password"_s},
        RefusedCase{"NoUser", u"postgresql://host/kuv"_s, u"names no user or no host"_s},
        RefusedCase{"NoDatabase", u"postgresql://cafe@host/"_s, u"names no database"_s},
        RefusedCase{"NestedPath", u"postgresql://cafe@host/a/b"_s, u"names no database"_s},
        RefusedCase{"UnknownOption", u"postgresql://cafe@host/kuv?password=s3cret"_s, u"has an option"_s},
        RefusedCase{"OptionWithSeparator", u"postgresql://cafe@host/kuv?sslmode=require%3Bhost%3Devil"_s,
                    u"has an option"_s},
        RefusedCase{"BadPort", u"postgresql://cafe@host:port/kuv"_s, u"cannot be read"_s},
        RefusedCase{"UnreadableWithPassword", u"postgresql://cafe:s3cret@host:port/kuv"_s, u"cannot be read"_s}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PostgresAddress, FileNamesAreNotAddresses)
{
    for (const QString &name : {u"kuv.db"_s, u"/srv/cafe/postgresql.db"_s, u"postgresql:kuv"_s, QString()})
        EXPECT_FALSE(isPostgresAddress(name)) << name.toStdString();
}

} // namespace
