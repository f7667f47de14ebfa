// How long every income report takes, and how much memory it holds, on a month of a large
// café: 1,000 stations, 100,000 usage records in January 2026, 10,000 other charges and
// 20,000 cash counts. Each report is made the way the API makes it (its PDF, in bytes), in a
// process of its own, so its peak resident memory (VmHWM) is its own. Beside the reports, in
// the same run, their floor: one SELECT of the month's usage records and a QPdfWriter that
// draws them on as many pages, row by row.
//
// Run: report_benchmark [seconds]. A report that has not finished after `seconds` (default
// 600) is stopped and shown as such. Prints one line per report: wall time, pages, PDF size
// and VmHWM.

#include "common/ctlreg.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/db/serverregistry.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/db/sqltransaction.h"
#include "server/reports/reportjob.h"
#include "server/reports/reportmaking.h"
#include "server/reports/reportrequest.h"
#include "upgrade/cafecreator.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace kuv;
using namespace kuvupgrade;

namespace {

// The row counts drive the loops in fill(), and STATIONS is also the modulus in stationName(), so
// usage records, charges and cash counts name stations that have a PC row.
constexpr int STATIONS = 1000;
constexpr int USAGE_RECORDS = 100000;
constexpr int OTHER_CHARGES = 10000;
constexpr int CASH_COUNTS = 20000;
constexpr int DEFAULT_SECONDS = 600;
const QDate MONTH(2026, 1, 1);
// This must lie inside the month of MONTH: fill() dates its records across that month alone, and
// the daily reports are asked for this day.
const QDate DAY(2026, 1, 15);
// fill() deals records out to these names by i % 4 and adds USERS rows for all but the first.
const QStringList ADMINISTRATORS = {QStringLiteral("admin"), QStringLiteral("maria"),
                                    QStringLiteral("jose"), QStringLiteral("ana")};
const QString CONNECTION = QStringLiteral("bench");

// Indexes past the last station wrap round: 0 gives PC0001, 999 gives PC1000 and 1000 gives PC0001
// again. Callers can therefore pass multiples of a row number.
QString stationName(int i)
{
    return QStringLiteral("PC%1").arg(i % STATIONS + 1, 4, 10, QLatin1Char('0'));
}

// A moment of the month, the i-th of n spread evenly over it.
QString momentOf(int i, int n)
{
    // The product is taken in 64 bits, since 2,678,400 seconds times a row number near 100,000
    // does not fit in an int. With n = 100,000 the rows lie about 26.8 seconds apart; i must stay
    // below n, as i = n is already 1 February.
    const qint64 seconds = qint64(31) * 24 * 3600 * i / n;
    return QDateTime(MONTH, QTime(0, 0)).addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Values are bound by position, so their order must be that of the question marks in the prepared
// statement. Executing starts the positions afresh, which lets one prepared query serve a whole
// loop.
bool exec(QSqlQuery &query, const QVariantList &values)
{
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (query.exec())
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(query.lastError().text()));
    return false;
}

// Stops at the first row that fails and returns false. It neither opens nor commits a transaction:
// makeCafe() holds one around the call, which also spares a commit for each row.
bool fill(const QSqlDatabase &db)
{
    QSqlQuery station(db);
    station.prepare(QStringLiteral("INSERT INTO PC (PCNO, IP, SETMIN, USED, REMAIN, STATUS) "
                                   "VALUES (?, ?, 0, 0, 0, 'STOP')"));
    for (int i = 0; i < STATIONS; ++i) {
        if (!exec(station, {stationName(i), QStringLiteral("127.0.%1.%2").arg(1 + i / 250).arg(1 + i % 250)}))
            return false;
    }
    QSqlQuery user(db);
    user.prepare(QStringLiteral("INSERT INTO USERS (USERNAME, PASSWORD) VALUES (?, 'x')"));
    for (const QString &name : ADMINISTRATORS.mid(1)) {
        if (!exec(user, {name}))
            return false;
    }
    QSqlQuery usage(db);
    usage.prepare(QStringLiteral("INSERT INTO ACCOUNTING (PCNO, START, USEDMINS, RATEPERMINS, RATEPERHOUR, "
                                 "AMOUNT, PAID, ADMIN, MEMBER, MEMBERFLAG, FREEMIN, PAUSEMIN) "
                                 "VALUES (?, ?, ?, 0.3333, 20, ?, ?, ?, ?, ?, 0, ?)"));
    // The remainders fix the mix, so every run gets the same data. Two records in five belong to
    // members, a third are unpaid and sessions last 15 to 194 minutes. At 20 an hour a minute
    // costs a third: row 100 has 115 minutes and an amount of 38.33. The steps 7, 3 and 11 used
    // for stations share no factor with 1,000, so each loop reaches every station before it
    // repeats one.
    for (int i = 0; i < USAGE_RECORDS; ++i) {
        const bool member = i % 5 < 2;
        const int minutes = 15 + i % 180;
        if (!exec(usage, {stationName(i * 7), momentOf(i, USAGE_RECORDS), minutes, minutes / 3.0, i % 3 != 0,
                          ADMINISTRATORS[i % ADMINISTRATORS.size()],
                          member ? QStringLiteral("member%1").arg(i % 900) : QStringLiteral("Anonymous"),
                          member ? 1 : 0, double(i % 4)}))
            return false;
    }
    QSqlQuery other(db);
    other.prepare(QStringLiteral("INSERT INTO BILLOTHERS (PCNO, ADMIN, MEMBER, DESCRIPT, QTY, UNITPRICE, "
                                 "AMOUNT, START, PAID) VALUES (?, ?, 'Anonymous', 'Printing', 2, 3, 6, ?, 1)"));
    // START is a number in this table, not text as in ACCOUNTING and CASH. 1 January 2026 is
    // 46023, and row 5,000 adds 15.5 days: 46038.5, noon on 16 January.
    for (int i = 0; i < OTHER_CHARGES; ++i) {
        // Date serials: days since 30 December 1899.
        const double serial = double(QDate(1899, 12, 30).daysTo(MONTH)) + 31.0 * i / OTHER_CHARGES;
        if (!exec(other, {stationName(i * 3), ADMINISTRATORS[i % ADMINISTRATORS.size()], serial}))
            return false;
    }
    QSqlQuery cash(db);
    cash.prepare(QStringLiteral("INSERT INTO CASH (START, PCNO, ADMIN, TOTALAMT, CASHRECV, CHANGE) "
                                "VALUES (?, ?, ?, 25, 50, 25)"));
    for (int i = 0; i < CASH_COUNTS; ++i) {
        if (!exec(cash, {momentOf(i, CASH_COUNTS), stationName(i * 11), ADMINISTRATORS[i % ADMINISTRATORS.size()]}))
            return false;
    }
    return true;
}

bool makeCafe(const QString &folder)
{
    const CreateResult created = createCafeDatabase(folder, QStringLiteral("bench-admin"));
    if (!created.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(created.message));
        return false;
    }
    // The inner block ends the life of the transaction and the database handle before
    // closeDatabase() is called. Qt expects no handle or query to be left on a connection when it
    // is removed.
    bool filled = false;
    {
        QString error;
        const QSqlDatabase db = openSqliteDatabase(QStringLiteral("bench-fill"), created.databasePath, &error);
        SqlTransaction transaction(db);
        // The commit is reached only when every row went in.
        filled = fill(db) && transaction.commit();
    }
    closeDatabase(QStringLiteral("bench-fill"));
    return filled;
}

// Without an argument this reads the calling process, as a case does for itself at its end;
// measure() passes the id of a child that ran out of time. The line reads like "VmHWM:   90112
// kB", of which 90112 is returned, or -1 if the file or the line is not there.
qint64 peakResidentKiB(const QString &process = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

int pagesOf(const QByteArray &pdf)
{
    // The character after /Page must not be an s, so the page tree's own /Pages entry is not
    // counted.
    static const QRegularExpression PAGE(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(pdf).count(PAGE));
}

// The floor: the month's usage records in one SELECT, their seven fields drawn as text, row
// by row, on pages of the report's size, font and row height.
QByteArray floorPdf(const QSqlDatabase &db)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                     QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    QPainter painter(&writer);
    QFont font(QFont(), &writer);
    font.setPointSizeF(9);
    painter.setFont(font);
    // Three pixels at 96 to the inch, scaled to the writer's resolution: at 1200 dots per inch
    // this is 37.5.
    const qreal padding = 3.0 * writer.logicalDpiY() / 96.0;
    const qreal rowHeight = QFontMetricsF(font, &writer).height() + 2 * padding;
    // The space of three rows is left free on each page. The result must be at least 1, because
    // the loop below breaks the page on an exact match.
    const int rowsPerPage = int(writer.height() / rowHeight) - 3;
    const qreal cellWidth = writer.width() / 7.0;
    QSqlQuery query(db);
    // Set before the query runs, this lets the driver drop rows already read. Otherwise the whole
    // month would pile up in its cache and raise the floor's peak memory.
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT PCNO, MEMBER, AMOUNT, USEDMINS, START, PAUSEMIN, FREEMIN "
                                 "FROM ACCOUNTING WHERE START >= ? AND START < ? ORDER BY PCNO, START"));
    // The range takes in its start and leaves out its end: from 2026-01-01 00:00:00 up to, but not
    // including, 2026-02-01 00:00:00. Text in this format sorts in time order.
    query.addBindValue(momentOf(0, 1));
    query.addBindValue(QDateTime(MONTH.addMonths(1), QTime(0, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!query.exec())
        return {};
    int row = 0;
    while (query.next()) {
        // The page is turned only when another row is waiting, so a month that exactly fills its
        // last page leaves no empty one behind it.
        if (row == rowsPerPage) {
            writer.newPage();
            row = 0;
        }
        for (int c = 0; c < 7; ++c) {
            const QRectF cell(c * cellWidth, row * rowHeight, cellWidth, rowHeight);
            painter.drawText(cell.adjusted(padding, 0, -padding, 0), Qt::AlignVCenter, query.value(c).toString());
        }
        ++row;
    }
    // Ending the painter finishes the document and writes its closing part into the buffer; the
    // bytes are not a whole PDF before that.
    painter.end();
    return bytes;
}

// The PDF as the API makes it: by a report job, on a worker with a connection of its own.
QByteArray pdfFromJob(const QSqlDatabase &db, const ReportRequest &request, QString *error)
{
    // The job's function and this one share the buffer, so it lives until both have let go of it.
    // It is read here only after the job has reported its end.
    auto pdf = std::make_shared<QByteArray>();
    ReportJob job(db, [request, pdf](const QSqlDatabase &own, ReportProgress &progress) {
        // Work is done on the connection the job hands in, since a Qt database connection belongs
        // to the thread that opened it. The text returned is the reason for a failure, and empty
        // when a PDF was made.
        QString why;
        *pdf = makeReportPdf(own, request, &why, &progress);
        return pdf->isEmpty() ? why : QString();
    });
    QEventLoop loop;
    // Connected before the job starts, so that its end cannot be missed. The signal has to arrive
    // while the loop runs, because a quit() before exec() has no effect.
    QObject::connect(&job, &ReportJob::finished, &loop, [&](ReportJob::Outcome, const QString &why) {
        *error = why;
        loop.quit();
    });
    job.start();
    loop.exec();
    return *pdf;
}

struct Case {
    QString label;
    ReportPeriod period;
    int index; // -1 for the floor
};

// The position in this list is the case number given to the child process, which builds the list
// again and looks the number up. Both must get the same order: were there five monthly reports,
// number 6 would be the daily report with index 1.
QList<Case> cases()
{
    QList<Case> all;
    for (const ReportPeriod period : {ReportPeriod::Monthly, ReportPeriod::Daily}) {
        const QStringList names = reportNames(period);
        for (int i = 0; i < names.size(); ++i)
            all.append({(period == ReportPeriod::Monthly ? QStringLiteral("monthly ") : QStringLiteral("daily "))
                            + names[i],
                        period, i});
    }
    return all;
}

// One case, in this process: prints "<ms> <pages> <bytes> <VmHWM KiB>".
int runCase(const QString &databasePath, int caseNumber)
{
    QString error;
    const QSqlDatabase db = openSqliteDatabase(CONNECTION, databasePath, &error);
    if (!db.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The clock starts once the database is open, so starting the process and opening this
    // connection are not counted; the connection a report job works on is.
    QElapsedTimer timer;
    timer.start();
    QByteArray pdf;
    if (caseNumber < 0) {
        pdf = floorPdf(db);
    } else {
        const Case c = cases().at(caseNumber);
        const auto request = reportRequest(c.period, c.index, PaidFilter::All,
                                           c.period == ReportPeriod::Daily ? DAY : MONTH, QLocale());
        pdf = pdfFromJob(db, *request, &error);
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (pdf.isEmpty()) {
        std::fprintf(stderr, "no PDF: %s\n", qPrintable(error));
        return 1;
    }
    // measure() splits this line at its spaces and wants exactly four figures, so nothing else may
    // be written to standard output in a case.
    std::printf("%.1f %d %lld %lld\n", ms, pagesOf(pdf), static_cast<long long>(pdf.size()),
                static_cast<long long>(peakResidentKiB()));
    return 0;
}

// Starts this same program again with --case and turns its answer into one line of the table. A
// case that fails or runs out of time gets its own line, and the remaining cases still run.
void measure(const QString &label, const QString &databasePath, int caseNumber, int seconds)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kuv.reports.info=false"));
    child.setProcessEnvironment(env);
    // Errors go straight to the terminal, which keeps them out of the figures read below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--case"), QString::number(caseNumber), databasePath});
    if (!child.waitForFinished(seconds * 1000)) {
        // The peak has to be read before the kill, as the process's entry under /proc goes away
        // with it.
        const qint64 peak = peakResidentKiB(QString::number(child.processId()));
        child.kill();
        child.waitForFinished();
        std::printf("%-50s not finished after %d s                        VmHWM %7lld KiB\n", qPrintable(label),
                    seconds, static_cast<long long>(peak));
        std::fflush(stdout);
        return;
    }
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (child.exitCode() != 0 || figures.size() != 4) {
        std::printf("%-50s failed\n", qPrintable(label));
        return;
    }
    std::printf("%-50s %9.1f ms %6d pages %9.1f KiB PDF  VmHWM %7lld KiB\n", qPrintable(label),
                figures[0].toDouble(), figures[1].toInt(), figures[2].toDouble() / 1024.0,
                figures[3].toLongLong());
    std::fflush(stdout);
}

} // namespace

// The program has two roles. Started by hand, it fills one café and measures the floor and then
// each report against it; started with --case, it makes a single PDF and prints its figures.
int main(int argc, char **argv)
{
    // Text is laid out without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin here, so the variable must be set by now.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Checked before a café is made; otherwise each child would fill a database and start children
    // of its own.
    if (args.size() == 4 && args[1] == QLatin1String("--case"))
        return runCase(args[3], args[2].toInt());
    // Text that is no number, zero and negative values all become 1 second.
    const int seconds = args.size() > 1 ? std::max(1, args[1].toInt()) : DEFAULT_SECONDS;
    // The folder is deleted when main() ends; by then measure() has waited for every child that
    // reads the database.
    QTemporaryDir folder;
    if (!makeCafe(folder.path())) {
        std::fprintf(stderr, "could not make the café\n");
        return 1;
    }
    // makeCafe() returns only success or failure, so the path is put together again here and must
    // name the file createCafeDatabase() made.
    const QString databasePath = QDir(folder.path()).filePath(QLatin1String(DEFAULT_DATABASE_NAME));
    std::printf("%d stations, %d usage records in January 2026 (daily reports: 15 January), "
                "%d other charges, %d cash counts\n",
                STATIONS, USAGE_RECORDS, OTHER_CHARGES, CASH_COUNTS);
    measure(QStringLiteral("floor: one SELECT + QPdfWriter, the month"), databasePath, -1, seconds);
    const QList<Case> all = cases();
    for (int i = 0; i < all.size(); ++i)
        measure(all[i].label, databasePath, i, seconds);
    return 0;
}
