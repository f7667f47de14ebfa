/*
 * Builds each of three message types from a value, compares the bytes with a fixed literal, then
 * parses that same literal and compares the result with the value. Because both directions are
 * held to the literal and not to each other, a mistake shared by build() and parse() cannot cancel
 * out. Unrecognised bytes must give std::nullopt. Updater commands are also followed one step
 * further, to the file request that some of them lead to.
 */
#include "common/protocolfilerequest.h"
#include "common/protocollimits.h"
#include "common/protocolrunningprograms.h"
#include "common/protocolupdatercommand.h"

#include <gtest/gtest.h>

#include <QList>

using namespace Qt::StringLiterals;

namespace {

struct RunningCase
{
    const char *name;
    QStringList titles;
    QByteArray bytes;
};

TEST(ProtocolRunningPrograms, buildsAndReadsTheReply)
{
    // A title goes out as one byte per character, so the e-acute in the last case is the single
    // byte 0xE9. An empty list gives the bare keyword without a comma, and repeated titles are
    // kept.
    const QList<RunningCase> cases{
        {"no_titles", {}, "PROGLISTRUNNING"},
        {"two_titles", {u"Notepad"_s, u"Calculator"_s}, "PROGLISTRUNNING,Notepad,Calculator"},
        {"same_title_twice", {u"Mail"_s, u"Mail"_s}, "PROGLISTRUNNING,Mail,Mail"},
        {"latin1_title", {u"Caf\u00e9"_s}, "PROGLISTRUNNING,Caf\xe9"},
    };
    for (const RunningCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ProtocolRunningPrograms reply{c.titles};
        EXPECT_EQ(reply.build(), c.bytes);
        EXPECT_EQ(ProtocolRunningPrograms::parse(c.bytes), reply);
    }
}

TEST(ProtocolRunningPrograms, serverRecognisesTheFirstFifteenCharacters)
{
    // The keyword is 15 characters long, so the X is character 16. It still belongs to the first
    // field, which is dropped, and the titles start after the first comma.
    EXPECT_EQ(ProtocolRunningPrograms::parse("PROGLISTRUNNINGX,a")->titles, QStringList{u"a"_s});
    // A title holding a comma arrives as two titles.
    EXPECT_EQ(ProtocolRunningPrograms::parse("PROGLISTRUNNING,a,b c")->titles,
              (QStringList{u"a"_s, u"b c"_s}));
    // One character short of the keyword, so there is nothing to recognise.
    EXPECT_EQ(ProtocolRunningPrograms::parse("PROGLISTRUNNIN"), std::nullopt);
    EXPECT_EQ(ProtocolRunningPrograms::parse("START60"), std::nullopt);
}

TEST(ProtocolRunningPrograms, keepsTheReplyWithinOneDatagram)
{
    // Each title costs 1001 bytes, its 1000 letters and the comma before it. With the 15 bytes of
    // the keyword, all 100 titles would need 100115 bytes.
    const QString title(1000, u'w');
    const ProtocolRunningPrograms reply{QStringList(100, title)};
    const QByteArray bytes = reply.build();
    EXPECT_LE(bytes.size(), MAX_DATAGRAM_BYTES);
    const std::optional<ProtocolRunningPrograms> parsed = ProtocolRunningPrograms::parse(bytes);
    // Stops the test here on failure, because the lines below dereference the result. The expected
    // count uses integer division, which discards the title that would fit only in part.
    ASSERT_TRUE(parsed.has_value());
    // Only whole titles go out.
    EXPECT_EQ(parsed->titles.size(), (MAX_DATAGRAM_BYTES - 15) / 1001);
    for (const QString &t : parsed->titles)
        EXPECT_EQ(t, title);
}

struct UpdaterCase
{
    ProtocolUpdaterCommand::Id id;
    QByteArray bytes;
    // Holds std::nullopt for a command that must not lead to a file request.
    std::optional<ProtocolFileRequest::File> file;
};

TEST(ProtocolUpdaterCommand, buildsAndReadsEveryCommand)
{
    using Id = ProtocolUpdaterCommand::Id;
    using File = ProtocolFileRequest::File;
    const QList<UpdaterCase> cases{
        {Id::RestartClientProg, "RESTARTCLIENTPROG", std::nullopt},
        {Id::StartClientProg, "STARTCLIENTPROG", std::nullopt},
        {Id::UpdateClientProg, "UPDATECLIENTPROG", File::ClientProgram},
        {Id::UpdateClientScreen, "UPDATECLIENTSCREEN", File::Screen},
        {Id::UpdateClientAnima, "UPDATECLIENTANIMA", File::Animation},
    };
    for (const UpdaterCase &c : cases) {
        SCOPED_TRACE(c.bytes.constData());
        const ProtocolUpdaterCommand command{c.id};
        EXPECT_EQ(command.build(), c.bytes);
        EXPECT_EQ(ProtocolUpdaterCommand::parse(c.bytes), command);
        const std::optional<ProtocolFileRequest> request = command.fileRequest();
        EXPECT_EQ(request.has_value(), c.file.has_value());
        // A mismatch in presence has already been reported above. Both sides are tested again
        // because dereferencing an empty optional is undefined.
        if (request && c.file)
            EXPECT_EQ(request->file, *c.file);
    }
    // One trailing space is enough for refusal: this command has to match as a whole, unlike the
    // running programs reply, where extra characters after the keyword are accepted.
    EXPECT_EQ(ProtocolUpdaterCommand::parse("STARTCLIENTPROG "), std::nullopt);
}

struct FileCase
{
    ProtocolFileRequest::File file;
    QByteArray bytes;
    const char *fileName;
};

TEST(ProtocolFileRequest, buildsAndReadsEveryRequest)
{
    using File = ProtocolFileRequest::File;
    const QList<FileCase> cases{
        {File::ClientProgram, "GIVEFILE", "client.exe"},
        {File::Screen, "GIVEFILESCREEN", "bg.jpg"},
        {File::Animation, "GIVEFILEANIMA", "flash.swf"},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.bytes.constData());
        const ProtocolFileRequest request{c.file};
        EXPECT_EQ(request.build(), c.bytes);
        EXPECT_EQ(ProtocolFileRequest::parse(c.bytes), request);
        EXPECT_EQ(request.fileName(), QLatin1String(c.fileName));
    }
    // This text extends GIVEFILE and is also the beginning of GIVEFILESCREEN, so it would be taken
    // for a request if either comparison were made on a prefix.
    EXPECT_EQ(ProtocolFileRequest::parse("GIVEFILES"), std::nullopt);
    EXPECT_EQ(ProtocolFileRequest::parse("givefile"), std::nullopt);
    EXPECT_EQ(ProtocolFileRequest::finished(), QByteArray("FINISHED"));
}

} // namespace
