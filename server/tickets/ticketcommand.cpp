/*
 * Makes a ticket batch from the command line. The arguments are parsed into options, these become
 * the terms of a batch, the café and account databases are opened for just as long as the batch
 * takes, and each ticket is printed as one line on `out`. Messages go to `err`, and the exit code
 * tells a wrong call from a batch that failed. The `error` pointers of the functions here are
 * written without a test, so they must not be null.
 */
#include "server/tickets/ticketcommand.h"

#include "common/clock.h"
#include "common/ctlreg.h"
#include "common/getvarini.h"
#include "common/programfolder.h"
#include "server/core/databasesettings.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/cafedatabaselocator.h"
#include "server/core/db/cafedatabaseopener.h"
#include "server/core/headlessprompter.h"
#include "server/core/optionaldatabases.h"
#include "server/core/servercontext.h"
#include "server/tickets/ticketbatch.h"

#include <QDir>
#include <QTextStream>

namespace kuv {

namespace TicketCommand {

namespace {

// Opening and closing both go by this name, so the two must use the same constant.
const QString CAFE_CONNECTION = QStringLiteral("kuv-tickets-cafe");
const QString USAGE = QStringLiteral(
    "usage: kuv --make-tickets N --minutes M --price P [--expires YYYY-MM-DD] --home DIR");

// The value after `option`; nothing when the option is absent or last.
std::optional<QString> valueOf(const QStringList &arguments, const QString &option)
{
    // The first occurrence counts, and the next argument is taken whatever it is: in "--minutes
    // --price 5" the value of --minutes is "--price", which numberOf then refuses as no number.
    const qsizetype at = arguments.indexOf(option);
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(at + 1);
}

// The value after `option` read by `convert` (a QString number reader); nothing when the
// option is absent or its value is not such a number.
template<typename Convert>
auto numberOf(const QStringList &arguments, const QString &option, Convert convert)
    -> std::optional<decltype(convert(QString(), nullptr))>
{
    const std::optional<QString> text = valueOf(arguments, option);
    if (!text)
        return std::nullopt;
    // The flag is needed because Qt's number readers return 0 on failure: "0" and "abc" give the
    // same value and differ only in `ok`.
    bool ok = false;
    const auto value = convert(*text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QList<IssuedTicket>> makeIn(const QString &folder, const TicketBatchTerms &terms,
                                          QString *error)
{
    HeadlessPrompter prompter;
    getvarini varIni;
    varIni.ReadFile(QDir(folder).filePath(QStringLiteral("var.ini")));
    const std::optional<QString> location = locateCafeDatabase(varIni, folder, developmentFolder(),
                                                               prompter);
    if (!location) {
        *error = QStringLiteral("no café database in ") + folder;
        return std::nullopt;
    }
    // Declared outside the block so that they outlive it. The block ends the `cafe` and `account`
    // handles before the connections are closed, since Qt wants no QSqlDatabase copy in use when
    // its connection is removed.
    std::optional<QList<IssuedTicket>> issued;
    bool ownAccount = false;
    {
        const QSqlDatabase cafe = openCafeDatabase(CAFE_CONNECTION, *location, folder, error);
        if (!cafe.isValid() || !cafe.isOpen()) {
            closeDatabase(CAFE_CONNECTION);
            return std::nullopt;
        }
        const ctlReg registry(ctlReg::defaultFilePath(folder));
        const OpenedDatabase account = openAccountDatabase(
            readDatabaseSettings(registry, OptionalDatabase::Account), cafe, prompter);
        // Only an account database of its own has a separate connection to close afterwards.
        ownAccount = account.source == DatabaseSource::Own;
        // No hand-out is passed, so the batch is already committed when the tickets are returned
        // for printing. The returned list is the only place that holds their PINs in clear.
        issued = makeTicketBatch(cafe, account.connection, terms, error);
    }
    if (ownAccount)
        closeDatabase(ACCOUNT_CONNECTION_NAME);
    closeDatabase(CAFE_CONNECTION);
    return issued;
}

} // namespace

bool requested(const QStringList &arguments)
{
    return arguments.contains(OPTION);
}

std::optional<Options> parse(const QStringList &arguments, QString *error)
{
    Options options;
    // Only the form of the numbers is checked here; their ranges are left to drawTickets. A count
    // of 0 therefore parses well and ends later as EXIT_FAILED, while "abc" ends as EXIT_USAGE.
    const auto count = numberOf(arguments, OPTION,
                                [](const QString &text, bool *ok) { return text.toInt(ok); });
    const auto minutes = numberOf(arguments, QStringLiteral("--minutes"),
                                  [](const QString &text, bool *ok) { return text.toLongLong(ok); });
    const auto price = numberOf(arguments, QStringLiteral("--price"),
                                [](const QString &text, bool *ok) { return text.toDouble(ok); });
    if (!count || !minutes || !price) {
        *error = USAGE;
        return std::nullopt;
    }
    options.count = *count;
    options.minutes = *minutes;
    options.price = *price;
    // Asked separately because valueOf returns nothing both for an absent option and for one
    // without a value. Absent is fine and leaves `expires` at its default; a missing value or an
    // impossible day such as 30 February gives an invalid date and is refused.
    if (arguments.contains(QStringLiteral("--expires"))) {
        const std::optional<QString> date = valueOf(arguments, QStringLiteral("--expires"));
        options.expires = date ? QDate::fromString(*date, Qt::ISODate) : QDate();
        if (!options.expires.isValid()) {
            *error = QStringLiteral("--expires wants a date YYYY-MM-DD");
            return std::nullopt;
        }
    }
    return options;
}

int run(const QStringList &arguments, const Clock &clock, QTextStream &out, QTextStream &err)
{
    QString error;
    const std::optional<Options> options = parse(arguments, &error);
    if (!options) {
        err << error << Qt::endl;
        return EXIT_USAGE;
    }
    const QDateTime now = clock.now();
    // One time of sale serves the whole batch, with its milliseconds cut off: 14:05:09.730 becomes
    // 14:05:09.000. The seller is the name used when nobody is at the console.
    const TicketBatchTerms terms{options->count, options->minutes, options->price,
                                 options->expires, ConsoleSession::NOBODY,
                                 now.addMSecs(-now.time().msec())};
    const auto issued = makeIn(programFolder(arguments), terms, &error);
    if (!issued) {
        err << "kuv: no tickets made: " << error << Qt::endl;
        return EXIT_FAILED;
    }
    // Each line is number, PIN and minutes with single spaces between them. The lines end in '\n'
    // and the stream is flushed once after the last, where Qt::endl would flush after each ticket.
    for (const IssuedTicket &ticket : *issued)
        out << ticket.number << ' ' << ticket.pin << ' ' << ticket.minutes << '\n';
    out.flush();
    return EXIT_DONE;
}

} // namespace TicketCommand

} // namespace kuv
