// Fetching a client file from a stand-in file listener on 127.0.0.1: the file is put in place
// only after "FINISHED" (with the café key, only after a check of it that verifies); a
// transfer that breaks off, is refused or fails its check leaves the old file and no
// temporary file behind.

#include "common/cafekey.h"
#include "support/manualclock.h"
#include "common/signedmessage.h"
#include "server/comms/server/filerequesthandler.h"
#include "support/testfiles.h"
#include "updater/filefetch.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <variant>

using namespace kuvupdater;

using namespace kuv;

using namespace Qt::StringLiterals;

namespace {

const QHostAddress SERVER(u"127.0.0.1"_s);
// A different loopback address from the listener's, so the station a check is made for can be told
// apart. It goes both to the fetch's start and, by default, into checkOf, and the two have to
// agree for a check to verify.
const QHostAddress STATION(u"127.0.0.2"_s);
// Upper bound for a single wait, not a delay: the waits return as soon as what they wait for has
// happened.
constexpr int WAIT_MS = 10000;

// What the stand-in listener does once the request is in: send bytes, pause, or hang up.
struct Send { QByteArray bytes; };
struct Pause { int ms; };
struct HangUp {};
using Step = std::variant<Send, Pause, HangUp>;

struct FetchCase
{
    const char *name;
    QList<Step> steps;
    FileFetch::Result result;
    QByteArray fileAfter;
};

class FileFetchTest : public ::testing::Test
{
protected:
    // Port 0 lets the system pick a free port, which the tests read back with serverPort(). A
    // failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(listener.listen(SERVER, 0));
        destination = QDir(folder.path()).filePath(u"bg.jpg"_s);
    }

    // Serves one connection with `steps`, returning the request it read.
    QByteArray serve(const QList<Step> &steps)
    {
        // The fetch must have been started before this call, since nothing here makes the
        // connection.
        if (!listener.waitForNewConnection(WAIT_MS))
            return "<no connection>";
        // The socket is a child of the listener, which deletes it. Unless a step hangs up, the
        // connection stays open after the steps, so the fetch has to end by what it received and
        // not by a close.
        QTcpSocket *station = listener.nextPendingConnection();
        QByteArray request;
        // Runs the event loop while waiting: the fetch lives in this same thread and could not
        // send its request during a blocking wait.
        if (!QTest::qWaitFor([&] { return station->bytesAvailable() > 0; }, WAIT_MS))
            return "<no request>";
        request = station->readAll();
        for (const Step &step : steps) {
            if (const auto *send = std::get_if<Send>(&step)) {
                station->write(send->bytes);
                // Hands the bytes to the system now instead of at the next turn of the event loop.
                // Two sends with no pause between them may still arrive as one piece.
                station->flush();
            } else if (const auto *pause = std::get_if<Pause>(&step)) {
                // The event loop runs during the pause, so the fetch reads, and may even finish,
                // before the next step.
                QTest::qWait(pause->ms);
            } else {
                // Closes only after pending bytes are written, so what earlier steps sent is still
                // delivered.
                station->disconnectFromHost();
            }
        }
        return request;
    }

    QStringList filesInFolder() const { return QDir(folder.path()).entryList(QDir::Files); }

    QTemporaryDir folder;
    QTcpServer listener;
    QString destination;
};

TEST_F(FileFetchTest, TheFileIsPutInPlaceOnlyAfterFinished)
{
    // Failed cases expect the "old picture" that each round writes first. In the third case "def"
    // follows the first FINISHED after 50 ms, so that word counts as content and the file ends as
    // "abcFINISHEDdef".
    const FetchCase cases[] = {
        {"pieces, pause, FINISHED", {Send{"new "}, Send{"picture"}, Pause{300}, Send{"FINISHED"}},
         FileFetch::Result::Installed, "new picture"},
        {"an empty file", {Pause{300}, Send{"FINISHED"}}, FileFetch::Result::Installed, ""},
        {"FINISHED inside the file is file content",
         {Send{"abcFINISHED"}, Pause{50}, Send{"def"}, Pause{FileFetch::FINISHED_QUIET_MS + 300},
          Send{"FINISHED"}},
         FileFetch::Result::Installed, "abcFINISHEDdef"},
        {"the server hangs up after FINISHED", {Send{"xyz"}, Pause{300}, Send{"FINISHED"}, HangUp{}},
         FileFetch::Result::Installed, "xyz"},
        {"broken off before FINISHED", {Send{"half a pic"}, HangUp{}}, FileFetch::Result::Failed,
         "old picture"},
        {"refused", {HangUp{}}, FileFetch::Result::Failed, "old picture"},
    };
    for (const FetchCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous round's result, so that old content found afterwards means this
        // fetch left the file alone.
        writeFile(destination, "old picture");
        FileFetch fetch({ProtocolFileRequest::File::Screen}, destination, FileFetch::Mode::Plain);
        // Attached before the start, so that no report can be missed.
        QSignalSpy done(&fetch, &FileFetch::done);
        fetch.start(SERVER, listener.serverPort(), STATION);

        EXPECT_EQ(serve(c.steps), QByteArray("GIVEFILESCREEN"));
        // The fetch may already have reported while serve ran the event loop, and wait() sees only
        // later signals, hence the count first.
        ASSERT_TRUE(done.count() > 0 || done.wait(WAIT_MS));

        EXPECT_EQ(done.first().at(0).value<FileFetch::Result>(), c.result);
        EXPECT_EQ(readFile(destination), c.fileAfter);
        // The exact list also catches a temporary file left beside the destination.
        EXPECT_EQ(filesInFolder(), QStringList{u"bg.jpg"_s});
    }
}

// The station program's executable stays runnable after an update.
TEST_F(FileFetchTest, AnUpdatedProgramIsExecutable)
{
    // Nothing exists under this name beforehand, so the permission checked below comes from the
    // fetch and not from an older file.
    const QString program = QDir(folder.path()).filePath(u"client"_s);
    FileFetch fetch({ProtocolFileRequest::File::ClientProgram}, program, FileFetch::Mode::Executable);
    QSignalSpy done(&fetch, &FileFetch::done);
    fetch.start(SERVER, listener.serverPort(), STATION);
    EXPECT_EQ(serve({Send{"#!/bin/sh\n"}, Pause{300}, Send{"FINISHED"}}), QByteArray("GIVEFILE"));
    // No count is needed here: FINISHED is the last step and the event loop has not run since it
    // was sent, so success cannot have been reported yet. A pause added after it would change
    // that.
    ASSERT_TRUE(done.wait(WAIT_MS));
    EXPECT_EQ(done.first().at(0).value<FileFetch::Result>(), FileFetch::Result::Installed);
    EXPECT_TRUE(QFileInfo(program).isExecutable());
}

// What a keyed server sends after "FINISHED": the signature line over the whole file.
QByteArray checkOf(const QByteArray &contents, const CafeKey &key, const Clock &clock,
                   const QHostAddress &station = STATION)
{
    // Contents, key, time and station all enter the check; the cases below change one at a time to
    // see it rejected.
    return MessageSigner(key, clock).signature(contents, SignedMessage::Direction::File, station);
}

struct CheckedCase
{
    const char *name;
    QList<Step> steps;
    FileFetch::Result result;
    QByteArray fileAfter;
    QString why; // what the failure says
};

TEST_F(FileFetchTest, WithTheCafeKeyOnlyAFileWhoseCheckVerifiesIsInstalled)
{
    const CafeKey key = CafeKey::generate();
    SystemClock clock;
    // One second past the 30 s limit named in the expected message; time passing during the test
    // only makes the check older.
    ManualClock past(clock.now().addSecs(-31));
    const QByteArray picture = "new picture";
    // One updater's reader per case, each started before the server signs its check, as
    // the updater is; its stamps start anew.
    constexpr int CASES = 7;
    std::vector<std::unique_ptr<MessageVerifier>> verifiers;
    for (int i = 0; i < CASES; ++i)
        verifiers.push_back(std::make_unique<MessageVerifier>(key, clock));
    // All checks are signed while this array is built, not when their case runs, so each ages
    // while the earlier cases run; the two that must be accepted come first. The altered file has
    // the same length as the signed one, 11 bytes, so its size cannot give it away. CASES has to
    // match the number of rows: a missing row would become a case with a null name and no steps.
    const CheckedCase cases[CASES] = {
        {"the right check", {Send{picture}, Pause{300}, Send{"FINISHED"}, Pause{300}, Send{checkOf(picture, key, clock)}},
         FileFetch::Result::Installed, picture, {}},
        {"check and FINISHED together", {Send{picture + "FINISHED" + checkOf(picture, key, clock)}, HangUp{}},
         FileFetch::Result::Installed, picture, {}},
        {"the file altered on its way", {Send{"bad picture"}, Send{"FINISHED"}, Send{checkOf(picture, key, clock)}},
         FileFetch::Result::Failed, "old picture", u"its check failed: wrong signature"_s},
        {"signed with another key",
         {Send{picture}, Send{"FINISHED"}, Send{checkOf(picture, CafeKey::generate(), clock)}},
         FileFetch::Result::Failed, "old picture", u"its check failed: wrong signature"_s},
        {"checked for another station",
         {Send{picture}, Send{"FINISHED"}, Send{checkOf(picture, key, clock, QHostAddress(u"127.0.0.3"_s))}},
         FileFetch::Result::Failed, "old picture", u"its check failed: wrong signature"_s},
        {"an old check", {Send{picture}, Send{"FINISHED"}, Send{checkOf(picture, key, past)}},
         FileFetch::Result::Failed, "old picture", u"its check failed: older than 30 s"_s},
        {"no check before the server hangs up", {Send{picture}, Pause{300}, Send{"FINISHED"}, Pause{700}, HangUp{}},
         FileFetch::Result::Failed, "old picture", u"no check of the file after FINISHED"_s},
    };
    for (int i = 0; i < CASES; ++i) {
        const CheckedCase &c = cases[i];
        SCOPED_TRACE(c.name);
        writeFile(destination, "old picture");
        FileFetch fetch({ProtocolFileRequest::File::Screen}, destination, FileFetch::Mode::Plain);
        // Set before the start; the verifier stays in the vector and so outlives the fetch.
        fetch.requireCheck(*verifiers.at(i));
        QSignalSpy done(&fetch, &FileFetch::done);
        fetch.start(SERVER, listener.serverPort(), STATION);

        EXPECT_EQ(serve(c.steps), QByteArray("GIVEFILESCREEN"));
        ASSERT_TRUE(done.count() > 0 || done.wait(WAIT_MS));

        EXPECT_EQ(done.first().at(0).value<FileFetch::Result>(), c.result);
        // The reason is compared word for word, and is empty for an installed file.
        EXPECT_EQ(done.first().at(1).toString(), c.why);
        EXPECT_EQ(readFile(destination), c.fileAfter);
        EXPECT_EQ(filesInFolder(), QStringList{u"bg.jpg"_s});
    }
}

// An updater without the key, served by a keyed server: the file is in place before the
// check comes, and the check never becomes part of it.
TEST_F(FileFetchTest, AnUpdaterWithoutTheKeyInstallsTheFileAloneFromAKeyedServer)
{
    SystemClock clock;
    const QByteArray picture = "new picture";
    writeFile(destination, "old picture");
    FileFetch fetch({ProtocolFileRequest::File::Screen}, destination, FileFetch::Mode::Plain);
    QSignalSpy done(&fetch, &FileFetch::done);
    fetch.start(SERVER, listener.serverPort(), STATION);
    // The pause is the request handler's own constant, and the event loop runs through it, giving
    // the fetch time to install before the check is sent. Any key will do for signing, as this
    // fetch was given no verifier.
    serve({Send{picture}, Pause{300}, Send{"FINISHED"}, Pause{FileRequestHandler::CHECK_PAUSE_MS},
           Send{checkOf(picture, CafeKey::generate(), clock)}});
    ASSERT_TRUE(done.count() > 0 || done.wait(WAIT_MS));
    EXPECT_EQ(done.first().at(0).value<FileFetch::Result>(), FileFetch::Result::Installed);
    // Equality with the picture alone shows that no byte of the check was added to the file.
    EXPECT_EQ(readFile(destination), picture);
}

} // namespace
