/*
 * Drives the registry store, which keeps its keys and values in one text file in the .reg export
 * format, through its public calls and checks both what it answers and what it leaves on disk. The
 * fixture gives a test its own temporary folder and a store bound to a file there that does not
 * exist until the first save. Tests save, read, list or delete through the store, then compare the
 * raw bytes, or plant bytes first to see how foreign input is parsed. Failures show up as empty
 * results or an unchanged file, since the saving and deleting calls are used without any status.
 */
#include "common/ctlreg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/environmentguard.h"

#include <climits>

#include <sys/stat.h>

namespace {

// Two levels deep, so the first save under it also has to create the parent key Software.
const QString SERVER_KEY = QStringLiteral("Software\\ZOPServer");
constexpr quint32 HKLM = ctlReg::HKEY_LOCAL_MACHINE;
constexpr quint32 HKCU = ctlReg::HKEY_CURRENT_USER;

class CtlRegTest : public ::testing::Test
{
protected:
    // Only names the file; tests that need it to be absent rely on nothing here creating it.
    QString path() const { return m_dir.filePath(QStringLiteral("registry.reg")); }

    // The file's permission bits as the file system holds them.
    int modeBits() const
    {
        // The mask keeps the setuid, setgid and sticky bits along with the nine permission bits,
        // so a stray special bit also fails a comparison with 0600. A failed stat gives -1, which
        // no real mode can equal.
        struct stat st{};
        return ::stat(QFile::encodeName(path()).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

    // Reads the file afresh on each call and without text translation, so line endings stay
    // visible. A file that is missing or cannot be opened gives the same empty array as an empty
    // one.
    QByteArray fileBytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Replaces the whole content behind the store's back. A failed ASSERT leaves only this helper,
    // not the calling test; the bytes are flushed when f is closed at the end of the scope.
    void writeFile(const QByteArray &bytes) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // Must stay declared before m_reg, whose initialiser calls path() and so needs the folder to
    // be constructed already.
    QTemporaryDir m_dir;
    ctlReg m_reg{ path() };
};

TEST_F(CtlRegTest, TextValuesRoundTrip)
{
    // Chosen to collide with the file's own syntax: backslashes and quotes that need escaping,
    // line breaks inside a value, and texts that look like a section header, a comment or the end
    // of a quoted value followed by a dword.
    const QStringList texts = {
        QString(), QStringLiteral("127.0.0.1"), QStringLiteral(" 1"), QStringLiteral("C:\\kuv\\"),
        QStringLiteral("say \"hi\" \\\" done"), QStringLiteral("caf\u00e9 \u00f1 \u20b1"),
        QStringLiteral("tab\there"), QStringLiteral("two\nlines\r\n"),
        QStringLiteral("[HKEY_USERS\\x]"), QStringLiteral("a=b;c"), QStringLiteral("\"=dword:1"),
    };
    for (const QString &text : texts) {
        m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("Value"), text);
        EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("Value")), text) << text.toStdString();
    }
    // Starts at -1 so that an untouched count would fail. Eleven saves under one name must leave a
    // single value, each replacing the one before.
    int count = -1;
    QStringList names;
    m_reg.EnumValues(HKLM, SERVER_KEY, names, count);
    EXPECT_EQ(count, 1);
}

TEST_F(CtlRegTest, TextIsReadUpToTheFirstNul)
{
    const QString text = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("WithNul"), text);
    // The bytes looked for below are "fter" in UTF-16 with the low byte first (f is 66,00), then
    // the 00,00 terminator. They show that such a text goes into the file as hex and not as a
    // quoted string.
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("WithNul")), QStringLiteral("before"));
    // The whole text is stored: the part after the NUL is still in the file.
    EXPECT_TRUE(fileBytes().contains("66,00,74,00,65,00,72,00,00,00")) << fileBytes().toStdString();
}

TEST_F(CtlRegTest, DwordValuesRoundTripAndAreNotText)
{
    // The file holds dwords as eight unsigned hex digits, so the negative numbers and both limits
    // check that the sign survives the way out and back.
    for (qint32 value : { 0, 1, 31, -1, INT_MAX, INT_MIN }) {
        m_reg.fSaveSettingLong(HKLM, SERVER_KEY, QStringLiteral("RestrictRun"), value);
        EXPECT_EQ(m_reg.fGetLong(HKLM, SERVER_KEY, QStringLiteral("RestrictRun")), value);
        EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("RestrictRun")), QString());
    }
    // The digit string is not converted to a number: a value of the wrong type gives nullopt,
    // which a caller can tell apart from a stored 0.
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("Sound"), QStringLiteral("1"));
    EXPECT_EQ(m_reg.fGetLong(HKLM, SERVER_KEY, QStringLiteral("Sound")), std::nullopt);
}

TEST_F(CtlRegTest, MissingFileKeyOrValueReadsEmpty)
{
    // Qt compares a null and an empty QString as equal, so these checks do not tell a missing
    // value from one saved as empty text.
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("ServerIP")), QString());
    EXPECT_EQ(m_reg.fGetLong(HKLM, SERVER_KEY, QStringLiteral("ServerIP")), std::nullopt);
    // With the file now present, the lookups below miss at different levels in turn: the value,
    // the key, the root, and a root number the store does not know.
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("Sound"), QStringLiteral("1"));
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("ServerIP")), QString());
    EXPECT_EQ(m_reg.fGetstring(HKLM, QStringLiteral("Software\\Other"), QStringLiteral("Sound")), QString());
    EXPECT_EQ(m_reg.fGetstring(HKCU, SERVER_KEY, QStringLiteral("Sound")), QString());
    EXPECT_EQ(m_reg.fGetstring(0x12345678u, SERVER_KEY, QStringLiteral("Sound")), QString());
}

// Pins the layout byte by byte. Parent keys get a section of their own even without values, 31
// becomes 0000001f, and values keep the order in which they were saved. Acme is saved after the
// HKEY_CURRENT_USER key yet printed before it, because keys are grouped under their root.
TEST_F(CtlRegTest, WritesTheExportFormat)
{
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
    m_reg.fSaveSettingLong(HKLM, SERVER_KEY, QStringLiteral("RestrictRun"), 31);
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("Path"), QStringLiteral("C:\\a \"b\""));
    m_reg.fSaveString(HKCU, QStringLiteral("Software\\Policies"), QStringLiteral("NoRun"), QStringLiteral("1"));
    m_reg.fSaveString(HKLM, QStringLiteral("Software\\Acme"), QStringLiteral("X"), QStringLiteral("y"));
    EXPECT_EQ(fileBytes().toStdString(),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software]\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\ZOPServer]\n"
              "\"ServerIP\"=\"127.0.0.1\"\n"
              "\"RestrictRun\"=dword:0000001f\n"
              "\"Path\"=\"C:\\\\a \\\"b\\\"\"\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Acme]\n"
              "\"X\"=\"y\"\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Policies]\n"
              "\"NoRun\"=\"1\"\n"
              "\n");
}

TEST_F(CtlRegTest, LooksUpWithoutCaseAndKeepsTheCreatedCase)
{
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("ServerIP"), QStringLiteral("10.0.0.1"));
    // Differs from the first save in the case of key and value and in a trailing backslash, and
    // must still hit the same entry. Only the data changes; the spelling of the first save stays
    // in the file.
    m_reg.fSaveString(HKLM, QStringLiteral("SOFTWARE\\zopserver\\"), QStringLiteral("SERVERIP"),
                      QStringLiteral("10.0.0.2"));
    EXPECT_EQ(m_reg.fGetstring(HKLM, QStringLiteral("software\\ZOPSERVER"), QStringLiteral("serverip")),
              QStringLiteral("10.0.0.2"));
    const QByteArray bytes = fileBytes();
    EXPECT_TRUE(bytes.contains("[HKEY_LOCAL_MACHINE\\Software\\ZOPServer]\n\"ServerIP\"=\"10.0.0.2\"\n"))
            << bytes.toStdString();
    EXPECT_EQ(bytes.count("ServerIP"), 1);
}

TEST_F(CtlRegTest, DeleteValueRemovesOnlyThatValue)
{
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("A"), QStringLiteral("1"));
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("B"), QStringLiteral("2"));
    // Lower case on purpose: deleting finds the value regardless of case, just as reading does.
    m_reg.fDeleteValue(HKLM, SERVER_KEY, QStringLiteral("a"));
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("A")), QString());
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("B")), QStringLiteral("2"));
}

TEST_F(CtlRegTest, DeleteKeyRemovesTheSubtreeOnly)
{
    const QString policies = QStringLiteral("Software\\Policies");
    m_reg.fSaveString(HKCU, policies + QStringLiteral("\\Explorer"), QStringLiteral("NoRun"), QStringLiteral("1"));
    m_reg.fSaveString(HKCU, policies + QStringLiteral("\\Explorer\\RestrictRun"), QStringLiteral("1"),
                      QStringLiteral("notepad.exe"));
    // Shares its first letters with Explorer but is a sibling, so a delete that compared bare
    // prefixes without the separating backslash would take it too.
    m_reg.fSaveString(HKCU, policies + QStringLiteral("\\ExplorerExtra"), QStringLiteral("Keep"), QStringLiteral("1"));
    m_reg.fSaveString(HKCU, policies, QStringLiteral("Keep"), QStringLiteral("2"));
    m_reg.fSaveString(HKLM, policies + QStringLiteral("\\Explorer"), QStringLiteral("NoRun"), QStringLiteral("3"));

    m_reg.fDeleteKey(HKCU, policies, QStringLiteral("explorer"));

    EXPECT_EQ(m_reg.fGetstring(HKCU, policies + QStringLiteral("\\Explorer"), QStringLiteral("NoRun")), QString());
    EXPECT_EQ(m_reg.fGetstring(HKCU, policies + QStringLiteral("\\Explorer\\RestrictRun"), QStringLiteral("1")),
              QString());
    // Reading back empty is not enough, since a section left behind in the file would come back
    // with the next parse; the nested key's name must be gone from the bytes.
    EXPECT_FALSE(fileBytes().contains("RestrictRun"));
    EXPECT_EQ(m_reg.fGetstring(HKCU, policies + QStringLiteral("\\ExplorerExtra"), QStringLiteral("Keep")),
              QStringLiteral("1"));
    EXPECT_EQ(m_reg.fGetstring(HKCU, policies, QStringLiteral("Keep")), QStringLiteral("2"));
    EXPECT_EQ(m_reg.fGetstring(HKLM, policies + QStringLiteral("\\Explorer"), QStringLiteral("NoRun")),
              QStringLiteral("3"));

    const QByteArray before = fileBytes();
    m_reg.fDeleteKey(HKCU, policies, QString()); // names no subkey: must not remove the key itself
    EXPECT_EQ(fileBytes(), before);
}

// The list has count + 1 entries: index 0 is an empty filler and the values start at index 1, so
// callers loop from 1 to count.
TEST_F(CtlRegTest, EnumValuesIndexesFromOne)
{
    // Stale contents show that both outputs are overwritten even when there is nothing to list.
    QStringList names{ QStringLiteral("stale") };
    int count = 99;
    EXPECT_TRUE(m_reg.EnumValues(HKLM, SERVER_KEY, names, count)); // no file
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, QStringList{ QString() });

    // Saving into Sub creates the server key as its parent, which gives a key that exists but has
    // no values of its own.
    m_reg.fSaveString(HKLM, SERVER_KEY + QStringLiteral("\\Sub"), QStringLiteral("X"), QStringLiteral("1"));
    names = QStringList{ QStringLiteral("stale") };
    EXPECT_TRUE(m_reg.EnumValues(HKLM, SERVER_KEY, names, count)); // key without values
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, QStringList{ QString() });

    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("ServerIP"), QStringLiteral("x"));
    m_reg.fSaveSettingLong(HKLM, SERVER_KEY, QStringLiteral("Count"), 2);
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("Sound"), QStringLiteral("1"));
    EXPECT_TRUE(m_reg.EnumValues(HKLM, SERVER_KEY, names, count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(names, (QStringList{ QString(), QStringLiteral("ServerIP"), QStringLiteral("Count"),
                                   QStringLiteral("Sound") }));

    // A missing key also returns true, so the result does not say whether the key exists; only the
    // count of 0 shows that nothing was found.
    EXPECT_TRUE(m_reg.EnumValues(HKLM, QStringLiteral("Software\\Missing"), names, count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, QStringList{ QString() });
}

TEST_F(CtlRegTest, ReadsAndKeepsAHandEditedFile)
{
    // The leading bytes are the UTF-8 byte order mark. The escape \xBF ends only because W is not
    // a hex digit; a letter from a to f there would be swallowed into it. The server key appears
    // twice, and its second section has to be merged into the first.
    writeFile("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
              "\r\n"
              "; written by hand\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZOPServer]\r\n"
              "@=\"default\"\r\n"
              "\"ServerIP\" = \"192.168.1.5\"\r\n"
              "\r\n"
              "; binary blob\r\n"
              "\"Blob\"=hex:01,02,03,\\\r\n"
              "  04,05\r\n"
              "\"Quoted\"=\"a \\\"q\\\" \\\\ b\"\r\n"
              "\"Flag\"=DWORD:0000000A\r\n"
              "\"Gone\"=-\r\n"
              "\r\n"
              "[-HKEY_LOCAL_MACHINE\\Software\\Removed]\r\n"
              "\"Ignored\"=\"1\"\r\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZOPServer]\r\n"
              "\"Sound\"=\"1\"\r\n");

    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("ServerIP")), QStringLiteral("192.168.1.5"));
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("Quoted")), QStringLiteral("a \"q\" \\ b"));
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("Sound")), QStringLiteral("1"));
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("Blob")), QString());
    EXPECT_EQ(m_reg.fGetLong(HKLM, SERVER_KEY, QStringLiteral("Flag")), 10);
    EXPECT_EQ(m_reg.fGetstring(HKLM, QStringLiteral("Software\\Removed"), QStringLiteral("Ignored")), QString());
    QStringList names;
    int count = 0;
    m_reg.EnumValues(HKLM, SERVER_KEY, names, count);
    // After the filler at index 0 comes the default value written as @, whose name is empty too.
    // Gone is absent because =- deletes a value, and Sound from the repeated section lands last.
    EXPECT_EQ(names, (QStringList{ QString(), QString(), QStringLiteral("ServerIP"), QStringLiteral("Blob"),
                                   QStringLiteral("Quoted"), QStringLiteral("Flag"), QStringLiteral("Sound") }));

    // One save rewrites the whole file: the continued hex line is joined into one and the line
    // ends become plain newlines, while comments, the default value and the SOFTWARE spelling have
    // to survive.
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
    const QByteArray rewritten = fileBytes();
    EXPECT_TRUE(rewritten.contains("\"Blob\"=hex:01,02,03,04,05\n")) << rewritten.toStdString();
    EXPECT_TRUE(rewritten.contains("; binary blob\n"));
    EXPECT_TRUE(rewritten.contains("@=\"default\"\n"));
    EXPECT_TRUE(rewritten.contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZOPServer]\n"));
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("ServerIP")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("Sound")), QStringLiteral("1"));
    EXPECT_EQ(m_reg.fGetLong(HKLM, SERVER_KEY, QStringLiteral("Flag")), 10);
}

TEST_F(CtlRegTest, SeesEditsMadeBetweenCalls)
{
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("ServerIP"), QStringLiteral("1.1.1.1"));
    writeFile("Windows Registry Editor Version 5.00\n\n"
              "[HKEY_LOCAL_MACHINE\\Software\\ZOPServer]\n\"ServerIP\"=\"127.0.0.9\"\n");
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("ServerIP")), QStringLiteral("127.0.0.9"));
    // Two stores on one file take turns. If m_reg saved from a copy kept since its own last call,
    // the Sound value written by the other store would be lost.
    ctlReg other(path());
    other.fSaveString(HKLM, SERVER_KEY, QStringLiteral("Sound"), QStringLiteral("0"));
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("DatabaseType"), QStringLiteral(" 1"));
    EXPECT_EQ(other.fGetstring(HKLM, SERVER_KEY, QStringLiteral("Sound")), QStringLiteral("0"));
    EXPECT_EQ(other.fGetstring(HKLM, SERVER_KEY, QStringLiteral("DatabaseType")), QStringLiteral(" 1"));
}

TEST_F(CtlRegTest, FileIsOwnerOnlyAndWrittenWithoutLeftovers)
{
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_EQ(modeBits(), 0600);

    // Opens the file up to 0644, so the calls that follow have to bring it back to 0600 and not
    // merely keep the mode they find.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ReadOther);
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("B"), QStringLiteral("2"));
    m_reg.fSaveSettingLong(HKLM, SERVER_KEY, QStringLiteral("C"), 3);
    m_reg.fDeleteValue(HKLM, SERVER_KEY, QStringLiteral("A"));
    m_reg.fDeleteKey(HKLM, QStringLiteral("Software"), QStringLiteral("Nothing"));
    EXPECT_EQ(modeBits(), 0600);
    // Hidden entries are listed too, so a temporary file left by any of the writes would show up
    // beside the registry file.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{ QStringLiteral("registry.reg") });
}

TEST_F(CtlRegTest, ReadingOrDeletingNeverCreatesTheFile)
{
    m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("A"));
    m_reg.fDeleteValue(HKLM, SERVER_KEY, QStringLiteral("A"));
    m_reg.fDeleteKey(HKLM, QStringLiteral("Software"), QStringLiteral("ZOPServer"));
    QStringList names;
    int count = 0;
    m_reg.EnumValues(HKLM, SERVER_KEY, names, count);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(CtlRegTest, UnwritableOrUnreadablePlacesChangeNothing)
{
    // The folder itself is missing. The save fails quietly and does not create it.
    ctlReg nowhere(m_dir.filePath(QStringLiteral("missing/registry.reg")));
    nowhere.fSaveString(HKLM, SERVER_KEY, QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_EQ(nowhere.fGetstring(HKLM, SERVER_KEY, QStringLiteral("A")), QString());
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("missing"))));

    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("A"), QStringLiteral("1"));
    // Leaves the owner with write access only, so a save could replace the file but not read what
    // it holds. Root can read it regardless, hence the probe and the skip that follow.
    QFile::setPermissions(path(), QFileDevice::WriteOwner);
    if (QFile(path()).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that read any file";
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("B"), QStringLiteral("2"));
    // Reading is allowed again only so that the checks can look inside; the save of B was already
    // dropped by then.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The unreadable file was not replaced by one holding only the new value.
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("A")), QStringLiteral("1"));
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("B")), QString());
}

TEST_F(CtlRegTest, NamesCannotBreakTheFileApart)
{
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("Sound"), QStringLiteral("1"));
    const QByteArray before = fileBytes();
    // Written out raw, this name would close its own quotes, open a section for HKEY_USERS\Evil
    // and add a value Y there. The next save tries the same through the key path. Both must be
    // refused outright, leaving the bytes as they were.
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("X\"=\"\n[HKEY_USERS\\Evil]\n\"Y"), QStringLiteral("1"));
    m_reg.fSaveString(HKLM, SERVER_KEY + QStringLiteral("]\n[HKEY_USERS\\Evil"), QStringLiteral("Y"),
                      QStringLiteral("1"));
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(m_reg.fGetstring(ctlReg::HKEY_USERS, QStringLiteral("Evil"), QStringLiteral("Y")), QString());

    // Quotes and backslashes alone are no reason to refuse a name; they are escaped and come back
    // unchanged.
    m_reg.fSaveString(HKLM, SERVER_KEY, QStringLiteral("Quote\"Name\\"), QStringLiteral("v"));
    EXPECT_EQ(m_reg.fGetstring(HKLM, SERVER_KEY, QStringLiteral("Quote\"Name\\")), QStringLiteral("v"));
}

TEST(CtlRegPath, DefaultFileFollowsKuvRegistry)
{
    {
        // The inner block ends this guard's life before the next one is made, so two guards never
        // hold the same variable at once.
        EnvironmentGuard unset("KUV_REGISTRY", nullptr);
        EXPECT_EQ(ctlReg::defaultFilePath(QStringLiteral("/opt/kuv")), QStringLiteral("/opt/kuv/registry.reg"));
    }
    // A set variable replaces the whole path, file name included, and the folder passed in no
    // longer counts.
    EnvironmentGuard set("KUV_REGISTRY", "/tmp/other.reg");
    EXPECT_EQ(ctlReg::defaultFilePath(QStringLiteral("/opt/kuv")), QStringLiteral("/tmp/other.reg"));
}

} // namespace
