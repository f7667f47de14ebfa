#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class Clock;
class QTextStream;

namespace kuv {

// `kuv --make-tickets N --minutes M --price P [--expires YYYY-MM-DD] --home DIR`: makes and
// sells a batch of tickets in the café database of the folder, prints each as a line
// "<number> <PIN> <minutes>" and ends. It takes no lock of the folder, so it runs beside
// the folder's server as well as without it.
namespace TicketCommand {

inline const QString OPTION = QStringLiteral("--make-tickets");

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

struct Options {
    int count = 0;
    qint64 minutes = 0;
    double price = 0;
    QDate expires;
};

bool requested(const QStringList &arguments);

// The options of the command line; nothing with *error set when one is missing or wrong.
std::optional<Options> parse(const QStringList &arguments, QString *error);

// Runs the command: tickets to `out`, what went wrong to `err`. Returns the exit status.
int run(const QStringList &arguments, const Clock &clock, QTextStream &out, QTextStream &err);

} // namespace TicketCommand

} // namespace kuv
