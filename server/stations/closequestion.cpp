/*
 * Decides whether the console may close: counts the stations in use, words the question and asks
 * it. The count is passed in by the caller, so stations can be added to it before asking.
 */
#include "server/stations/closequestion.h"

#include "server/core/prompter.h"
#include "server/stations/pctable.h"
#include "server/stations/stationslog.h"

#include <algorithm>

namespace kuv {

int stationsInUse(const QSqlDatabase &cafe)
{
    const Result<QList<PcRow>> rows = PcTable::readAll(cafe, PcOrder::ByPcNo);
    if (!rows) {
        qCWarning(lcStations) << "stations in use not counted:" << rows.error();
        // The log line is what tells a failed read from a café with no station in use.
        return 0;
    }
    return int(std::count_if(rows->cbegin(), rows->cend(), [](const PcRow &row) { return row.inUse(); }));
}

QString closeQuestion(int busy)
{
    return QStringLiteral("%1 stations are in use. Closing stops the server: the stations keep "
                          "counting and are charged when it starts again. Close now?")
        .arg(busy);
}

bool closeConfirmed(Prompter &prompter, int busy, const QString &title)
{
    if (busy <= 0)
        return true;
    // Only an explicit Yes closes; whatever other answer the prompter returns keeps the server
    // running.
    return prompter.ask(closeQuestion(busy), title, Prompter::Icon::Question,
                        Prompter::Buttons::YesNo, Prompter::Answer::No)
           == Prompter::Answer::Yes;
}

} // namespace kuv
