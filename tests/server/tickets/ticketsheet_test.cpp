// The sheet of ticket cards: rendered to PNG by pdftoppm (poppler-utils) and read back by
// zbarimg (zbar-tools), every card's QR code gives its ticket's number.
//
// KUV_SAMPLE_TICKET_SHEET=<file.png> keeps the first page as a sample, e.g.
//   KUV_SAMPLE_TICKET_SHEET=$PWD/docs/ticket-sheet.png build/tests/kuv_tests_server
//       --kuv-test-file=tests/server/tickets/ticketsheet_test.cpp

#include "server/tickets/ticketcode.h"
#include "server/tickets/ticketsheet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kuv;

namespace {

// Runs a program to its end; its standard output, or nothing when it failed.
std::optional<QByteArray> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

QList<IssuedTicket> tickets(int count)
{
    QList<IssuedTicket> list;
    for (int i = 0; i < count; ++i) {
        list.append(IssuedTicket{TicketCode::random(TicketCode::NUMBER_LENGTH),
                                 TicketCode::random(TicketCode::PIN_LENGTH), 60 + i,
                                 i % 2 ? QDate(2027, 1, 31) : QDate()});
    }
    return list;
}

TEST(TicketSheet, EveryCardsQrCodeReadsAsItsTicketNumber)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (pdftoppm.isEmpty() || zbarimg.isEmpty())
        GTEST_SKIP() << "needs pdftoppm (poppler-utils) and zbarimg (zbar-tools)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Ten cards fill a page: the twelfth and eleventh go on a second one.
    const QList<IssuedTicket> sold = tickets(12);
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QString error;
    ASSERT_TRUE(writeTicketSheet(pdf, sold, QStringLiteral("Cafe Kuv"), &error)) << error.toStdString();

    ASSERT_TRUE(run(pdftoppm, {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), pdf,
                               dir.filePath(QStringLiteral("page"))}));
    const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    ASSERT_EQ(pages.size(), 2);
    QStringList read;
    for (const QString &page : pages) {
        const auto out = run(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), dir.filePath(page)});
        ASSERT_TRUE(out) << page.toStdString();
        read += QString::fromUtf8(*out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList numbers;
    for (const IssuedTicket &ticket : sold)
        numbers.append(ticket.number);
    read.sort();
    numbers.sort();
    EXPECT_EQ(read, numbers);

    const QString sample = qEnvironmentVariable("KUV_SAMPLE_TICKET_SHEET");
    if (!sample.isEmpty()) {
        QFile::remove(sample);
        EXPECT_TRUE(QFile::copy(dir.filePath(pages.first()), sample));
    }
}

TEST(TicketSheet, UnwritablePlaceIsReported)
{
    QString error;
    EXPECT_FALSE(writeTicketSheet(QStringLiteral("/nonexistent-folder/sheet.pdf"), tickets(1),
                                  QStringLiteral("Cafe Kuv"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
