#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace kuv {

class ReportProgress;
class WebForm;
struct ServerContext;

// The web console's usage report: a form choosing the order, members or non-members, a
// period and paid or unpaid records, and the report of the matching usage records with
// subtotals per administrator or station and a gross total. Every choice is checked
// against its listed values and reaches the database as a bound value.
class WebUsageReport
{
public:
    // A report request once checked.
    struct Choice {
        QString order;   // "ADMIN", "PCNO" or "START"
        int memberFlag;  // 0 or 1
        QString paid;    // "PAID", "NOT PAID" or "PAID AND NOT PAID"
        QString fromText;
        QString toText;
        QDateTime from;
        QDateTime to;
    };

    explicit WebUsageReport(ServerContext &context);

    // The form; message, when not empty, says why the last request was refused.
    QStringList formPieces(const QString &user, const QString &token, const QString &message) const;

    // The checked request, or nothing with *message set.
    static std::optional<Choice> readChoice(const WebForm &form, QString *message);

    // The report in pieces, read from `db`: the heading, one piece per record, the totals.
    // Reads only, so a report job runs it on its own connection (see ReportJob); stops,
    // giving nothing, when `progress` asks it to.
    static QStringList reportPieces(const QSqlDatabase &db, const Choice &choice,
                                    ReportProgress *progress = nullptr);

private:
    ServerContext &m_context;
};

} // namespace kuv
