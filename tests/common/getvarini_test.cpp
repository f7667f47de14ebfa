/*
 * Checks how getvarini looks up values in a small file of name=value lines and compares them with
 * a given text. GetVarIniTest writes the file into a temporary directory and opens it through
 * ReadFile; GetValue and FindValue then answer from that open file until CloseFile. The table
 * cases fix how a name is matched and its value cut out. The later tests cover delimited lists,
 * empty values, content changed on disk, absent files and repeated ReadFile calls.
 */
#include "common/getvarini.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class GetVarIniTest : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("var.ini")); }

    // A failed assertion returns only from this helper, so the calling test still goes on to its
    // own checks. The file is closed before ReadFile so that its content has been flushed.
    void writeIni(const QByteArray &content)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(content), content.size());
        f.close();
        m_ini.ReadFile(path());
        ASSERT_TRUE(m_ini.fileFound());
    }

    // Declared before m_ini and therefore destroyed after it, so the directory is removed only
    // once the reader is gone.
    QTemporaryDir m_dir;
    getvarini m_ini;
};

struct LookupCase
{
    const char *content;
    const char *name;
    const char *expected;
};

// The parameter is added on top of the plain fixture, which lets the TEST_F tests share the same
// helpers without one.
class GetVarIniLookup : public GetVarIniTest, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(GetVarIniLookup, FindsTheValue)
{
    const LookupCase &c = GetParam();
    writeIni(c.content);
    EXPECT_EQ(m_ini.GetValue(QString::fromUtf8(c.name)).toStdString(), c.expected);
}

// Names in the file lose blanks on both sides, but a requested name loses only trailing ones:
// "databasename   " finds the value, " DATABASENAME" does not. Case is ignored and a tab is no
// blank. A line is cut at its first equals sign, so "a=b = c " comes back whole. The first
// matching line wins even if its value is empty. A byte order mark and the CR of a CRLF line end
// are dropped.
INSTANTIATE_TEST_SUITE_P(
        Lines, GetVarIniLookup,
        ::testing::Values(
                // Name in lower case with blanks around it: the value keeps its leading space.
                LookupCase{ "  databasename = kuv.db\n", "DATABASENAME", " kuv.db" },
                LookupCase{ "DATABASENAME=first.db\nDATABASENAME=second.db\n", "DATABASENAME", "first.db" },
                LookupCase{ "[settings]\nDATABASENAME=kuv.db\n", "DATABASENAME", "kuv.db" },
                LookupCase{ "no equals here\nDATABASENAME=a=b = c \n", "DATABASENAME", "a=b = c " },
                LookupCase{ "DATABASENAME=kuv.db\r\nALLOWEDHOSTS=127.0.0.1\r\n", "DATABASENAME", "kuv.db" },
                LookupCase{ "DATABASENAME=kuv.db\r\nALLOWEDHOSTS=127.0.0.1\r\n", "ALLOWEDHOSTS", "127.0.0.1" },
                LookupCase{ "\xEF\xBB\xBF" "DATABASENAME=kuv.db\n", "DATABASENAME", "kuv.db" },
                LookupCase{ "DATABASENAME=caf\xC3\xA9.db", "DATABASENAME", "caf\xC3\xA9.db" },
                LookupCase{ "DATABASENAME=kuv.db\n", "databasename   ", "kuv.db" },
                LookupCase{ "DATABASENAME=kuv.db\n", " DATABASENAME", "" },
                LookupCase{ "DATABASE=kuv.db\n", "DATABASENAME", "" },
                LookupCase{ "DATABASENAME=\nDATABASENAME=later.db\n", "DATABASENAME", "" },
                LookupCase{ "=orphan\n", "", "orphan" }, LookupCase{ "=orphan\n", "   ", "orphan" },
                LookupCase{ "=orphan\n", "X", "" }, LookupCase{ "A=1\n", "", "" },
                LookupCase{ "DATA BASENAME=x\n", "DATABASENAME", "" },
                LookupCase{ "\tDATABASENAME=x\n", "DATABASENAME", "" }));

TEST_F(GetVarIniTest, ItemsAreSplitUntrimmed)
{
    writeIni("ALLOWEDHOSTS=127.0.0.1, 127.0.0.2\n"
             "OTHERHOSTS=127.0.0.1 ,127.0.0.2\n");
    const QStringList items = m_ini.GetValue(QStringLiteral("ALLOWEDHOSTS"), QStringLiteral(","));
    EXPECT_EQ(items, (QStringList{ QStringLiteral("127.0.0.1"), QStringLiteral(" 127.0.0.2") }));
    EXPECT_TRUE(m_ini.FindValue(QStringLiteral("ALLOWEDHOSTS"), QStringLiteral("127.0.0.1"), QStringLiteral(",")));
    EXPECT_FALSE(m_ini.FindValue(QStringLiteral("ALLOWEDHOSTS"), QStringLiteral("127.0.0.2"), QStringLiteral(",")));
    // A blank before the comma is a trailing blank of the item and does not count.
    EXPECT_TRUE(m_ini.FindValue(QStringLiteral("OTHERHOSTS"), QStringLiteral("127.0.0.1"), QStringLiteral(",")));
    EXPECT_TRUE(m_ini.FindValue(QStringLiteral("OTHERHOSTS"), QStringLiteral("127.0.0.2"), QStringLiteral(",")));
    // Trailing blanks of the searched text are ignored as well, but the rest must match a whole
    // item: "127.0.0." finds nothing.
    EXPECT_TRUE(m_ini.FindValue(QStringLiteral("OTHERHOSTS"), QStringLiteral("127.0.0.2   "), QStringLiteral(",")));
    EXPECT_FALSE(m_ini.FindValue(QStringLiteral("OTHERHOSTS"), QStringLiteral("127.0.0."), QStringLiteral(",")));
}

TEST_F(GetVarIniTest, FindValueWithoutDelimiterIsExact)
{
    // Without a delimiter the whole value is compared, with its case and its trailing blank, so
    // one host out of a list is not found either.
    writeIni("DATABASENAME=Kuv.db \nALLOWEDHOSTS=127.0.0.1,127.0.0.2\n");
    EXPECT_TRUE(m_ini.FindValue(QStringLiteral("DATABASENAME"), QStringLiteral("Kuv.db ")));
    EXPECT_FALSE(m_ini.FindValue(QStringLiteral("DATABASENAME"), QStringLiteral("Kuv.db")));
    EXPECT_FALSE(m_ini.FindValue(QStringLiteral("DATABASENAME"), QStringLiteral("kuv.db ")));
    EXPECT_FALSE(m_ini.FindValue(QStringLiteral("ALLOWEDHOSTS"), QStringLiteral("127.0.0.1")));
}

TEST_F(GetVarIniTest, EmptyValueIsLikeMissing)
{
    writeIni("ALLOWEDHOSTS=\n");
    // An empty search text is never found, whether the name is absent or has an empty value.
    // Splitting still gives a list with one empty item, not an empty list.
    for (const QString &delimiter : { QString(), QStringLiteral(",") }) {
        EXPECT_FALSE(m_ini.FindValue(QStringLiteral("ALLOWEDHOSTS"), QString(), delimiter));
        EXPECT_FALSE(m_ini.FindValue(QStringLiteral("MISSING"), QString(), delimiter));
    }
    EXPECT_EQ(m_ini.GetValue(QStringLiteral("ALLOWEDHOSTS"), QStringLiteral(",")), QStringList{ QString() });
    EXPECT_EQ(m_ini.GetValue(QStringLiteral("MISSING"), QStringLiteral(",")), QStringList{ QString() });
}

TEST_F(GetVarIniTest, EveryLookupRereadsTheOpenFile)
{
    writeIni("DATABASENAME=one.db\n");
    EXPECT_EQ(m_ini.GetValue(QStringLiteral("DATABASENAME")), QStringLiteral("one.db"));
    EXPECT_EQ(m_ini.GetValue(QStringLiteral("DATABASENAME")), QStringLiteral("one.db"));
    QFile f(path()); // changed in place, as an editor that rewrites the same file would
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Offset 13 is the first byte after "DATABASENAME=". The 30 bytes overwrite the 7 of
    // "one.db\n" and add a second line, so the lookups below succeed only if the file is read
    // again.
    ASSERT_TRUE(f.seek(13));
    ASSERT_EQ(f.write("two.db\nALLOWEDHOSTS=127.0.0.1\n"), 30);
    f.close();
    EXPECT_EQ(m_ini.GetValue(QStringLiteral("DATABASENAME")), QStringLiteral("two.db"));
    EXPECT_TRUE(m_ini.FindValue(QStringLiteral("ALLOWEDHOSTS"), QStringLiteral("127.0.0.1"), QStringLiteral(",")));
}

TEST_F(GetVarIniTest, MissingFileGivesEmptyAnswers)
{
    m_ini.ReadFile(m_dir.filePath(QStringLiteral("absent.ini")));
    EXPECT_FALSE(m_ini.fileFound());
    EXPECT_EQ(m_ini.GetValue(QStringLiteral("DATABASENAME")), QString());
    EXPECT_EQ(m_ini.GetValue(QStringLiteral("ALLOWEDHOSTS"), QStringLiteral(",")), QStringList{ QString() });
    EXPECT_FALSE(m_ini.FindValue(QStringLiteral("ALLOWEDHOSTS"), QStringLiteral("127.0.0.1"), QStringLiteral(",")));
}

TEST_F(GetVarIniTest, SecondReadFileKeepsTheOpenFile)
{
    writeIni("DATABASENAME=first.db\n");
    QFile other(m_dir.filePath(QStringLiteral("other.ini")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("DATABASENAME=other.db\n");
    other.close();
    // ReadFile has no effect while a file is open, whether the new path exists or not; the lookups
    // still see first.db.
    m_ini.ReadFile(other.fileName());
    EXPECT_EQ(m_ini.GetValue(QStringLiteral("DATABASENAME")), QStringLiteral("first.db"));
    m_ini.ReadFile(m_dir.filePath(QStringLiteral("absent.ini")));
    EXPECT_EQ(m_ini.GetValue(QStringLiteral("DATABASENAME")), QStringLiteral("first.db"));

    // Closing drops the first file, and only then can ReadFile take another one.
    m_ini.CloseFile();
    EXPECT_FALSE(m_ini.fileFound());
    EXPECT_EQ(m_ini.GetValue(QStringLiteral("DATABASENAME")), QString());
    m_ini.ReadFile(other.fileName());
    EXPECT_EQ(m_ini.GetValue(QStringLiteral("DATABASENAME")), QStringLiteral("other.db"));
}

} // namespace
