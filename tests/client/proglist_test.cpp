#include "client/proglist.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QTemporaryDir>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

using AddResult = ProgList::AddResult;

class ProgListTest : public ::testing::Test
{
protected:
    QString path() const { return ProgList::defaultFilePath(m_dir.path()); }

    // Replaces the whole file. It returns nothing because gtest's ASSERT macros need a void
    // function.
    void writeFile(const QByteArray &content)
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    // A file that is missing or can't be opened reads as empty, which lets the refused-add cases
    // expect {} when no file was created.
    QByteArray fileContent() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

struct LoadCase
{
    const char *name;
    QByteArray file;
    // Whole lines, without their line end, in file order.
    QStringList loaded;
    // Only the third field: "A,/x,y,z" loads whole but allows just "y".
    QStringList allowed;
};

TEST_F(ProgListTest, readsEntriesAndSkipsHeadersUnlabelledAndBadLines)
{
    const QList<LoadCase> cases{
        {"header_only", "[PROGGY LIST]\n", {}, {}},
        {"entries", "[PROGGY LIST]\nGames,/opt/games,tux\r\nMail,/usr/bin,mutt\n",
         {u"Games,/opt/games,tux"_s, u"Mail,/usr/bin,mutt"_s}, {u"tux"_s, u"mutt"_s}},
        // Unlabelled entries are allowed to run but never loaded.
        {"no_label", "NoLabel,/bin,calc\nA,/x,y\n", {u"A,/x,y"_s}, {u"calc"_s, u"y"_s}},
        {"empty_first_field", ",/bin,calc\n\n", {}, {}},
        {"header_with_fields", "[x],/bin,calc\n", {}, {}},
        {"too_few_fields", "A,/x\nB,/y,z\nC\n", {u"B,/y,z"_s}, {u"z"_s}},
        {"extra_fields", "A,/x,y,z\n", {u"A,/x,y,z"_s}, {u"y"_s}},
        {"no_last_line_end", "A,/x,y", {u"A,/x,y"_s}, {u"y"_s}},
        {"utf8", "Caf\xc3\xa9,/x,y\n", {u"Caf\u00e9,/x,y"_s}, {u"y"_s}},
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file);
        ProgList list(path());
        list.LoadProgList();
        EXPECT_EQ(list.loadedEntries(), c.loaded);
        EXPECT_EQ(list.allowedFileNames(), c.allowed);
    }
}

TEST_F(ProgListTest, aMissingFileIsAnEmptyList)
{
    ProgList list(path());
    list.LoadProgList();
    EXPECT_TRUE(list.loadedEntries().isEmpty());
    EXPECT_TRUE(list.allowedFileNames().isEmpty());
}

TEST_F(ProgListTest, loadingAgainAppendsUnlessReloaded)
{
    writeFile("A,/x,y\n");
    ProgList list(path());
    list.LoadProgList();
    list.LoadProgList();
    // One line in the file loaded twice counts as two entries; reload starts from empty and gives
    // one.
    EXPECT_EQ(list.loadedEntries().size(), 2);
    list.reload();
    EXPECT_EQ(list.loadedEntries(), QStringList{u"A,/x,y"_s});
}

struct AddStep
{
    QString argument;
    AddResult result;
};

struct AddCase
{
    const char *name;
    QByteArray initial; // empty: no file
    QList<AddStep> steps;
    QByteArray file;
    QStringList loaded;
};

TEST_F(ProgListTest, addProgAppendsNewFilesOnly)
{
    // A duplicate is judged by the file name alone and without regard to case: B,/other,GAME.EXE
    // clashes with A,/x,Game.exe though label and folder differ. A file with no final line end
    // gets one before the new entry, so that the two lines don't merge, and a newly created file
    // gets no header.
    const QList<AddCase> cases{
        {"creates_the_file", {}, {{u"A,C:\\GAMES,GAME.EXE"_s, AddResult::Added}},
         "A,C:\\GAMES,GAME.EXE\n", {u"A,C:\\GAMES,GAME.EXE"_s}},
        {"after_header", "[PROGGY LIST]\n", {{u"A,/x,y"_s, AddResult::Added}, {u"B,/x,z"_s, AddResult::Added}},
         "[PROGGY LIST]\nA,/x,y\nB,/x,z\n", {u"A,/x,y"_s, u"B,/x,z"_s}},
        {"duplicate_other_case", "[PROGGY LIST]\n",
         {{u"A,/x,Game.exe"_s, AddResult::Added}, {u"B,/other,GAME.EXE"_s, AddResult::Duplicate}},
         "[PROGGY LIST]\nA,/x,Game.exe\n", {u"A,/x,Game.exe"_s}},
        // An unlabelled entry is never loaded, so it can be added twice.
        {"no_label_twice", "[PROGGY LIST]\n",
         {{u"NoLabel,/x,y"_s, AddResult::Added}, {u"NoLabel,/x,y"_s, AddResult::Added}},
         "[PROGGY LIST]\nNoLabel,/x,y\nNoLabel,/x,y\n", {}},
        {"last_line_without_end", "A,/x,y", {{u"B,/x,z"_s, AddResult::Added}}, "A,/x,y\nB,/x,z\n",
         {u"A,/x,y"_s, u"B,/x,z"_s}},
        // A bad argument is refused whole, with or without loaded entries.
        {"too_few_fields_empty_list", {}, {{u"A,/x"_s, AddResult::NotAnEntry}}, {}, {}},
        {"too_few_fields", "A,/x,y\n", {{u"B"_s, AddResult::NotAnEntry}}, "A,/x,y\n", {u"A,/x,y"_s}},
        {"line_break_inside", "A,/x,y\n", {{u"B,/x,z\nC,/x,w"_s, AddResult::NotAnEntry}}, "A,/x,y\n",
         {u"A,/x,y"_s}},
        {"header_as_entry", {}, {{u"[X],/x,y"_s, AddResult::NotAnEntry}}, {}, {}},
    };
    for (const AddCase &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one path, so the previous case's file must go first; otherwise a case
        // with no initial content would start from it.
        QFile::remove(path());
        if (!c.initial.isEmpty())
            writeFile(c.initial);
        ProgList list(path());
        list.LoadProgList();
        for (const AddStep &step : c.steps)
            EXPECT_EQ(list.addProg(step.argument), step.result) << step.argument.toStdString();
        EXPECT_EQ(fileContent(), c.file);
        EXPECT_EQ(list.loadedEntries(), c.loaded);
    }
}

TEST_F(ProgListTest, addProgReloadsFromTheFile)
{
    writeFile("A,/x,y\n");
    ProgList list(path());
    list.LoadProgList();
    list.LoadProgList();
    // The list holds A twice at this point. Reading the file afresh gives A and B; appending to
    // the loaded entries would have left A, A, B.
    ASSERT_EQ(list.addProg(u"B,/x,z"_s), AddResult::Added);
    EXPECT_EQ(list.loadedEntries(), (QStringList{u"A,/x,y"_s, u"B,/x,z"_s}));
}

TEST_F(ProgListTest, anEmptyListHoldsOnlyTheHeader)
{
    writeFile("A,/x,y\nB,/x,z\n");
    ProgList list(path());
    list.LoadProgList();
    ASSERT_TRUE(list.writeEmptyList());
    EXPECT_EQ(fileContent(), QByteArray("[PROGGY LIST]\n"));
    list.reload();
    EXPECT_TRUE(list.loadedEntries().isEmpty());
    EXPECT_TRUE(list.allowedFileNames().isEmpty());
}

TEST_F(ProgListTest, anUnwritableFolderWritesNothing)
{
    // The parent folder doesn't exist, so opening the file fails even for root, whom read-only
    // permissions wouldn't stop.
    ProgList list(m_dir.filePath(u"missing/proglist.ini"_s));
    EXPECT_FALSE(list.writeEmptyList());
    EXPECT_EQ(list.addProg(u"A,/x,y"_s), AddResult::NotWritten);
}

} // namespace
