#include "server/web/webusagereport.h"

#include "common/clock.h"
#include "common/rounding.h"
#include "server/core/db/sqldialect.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/servercontext.h"
#include "server/reports/reportprogress.h"
#include "server/web/webdatetime.h"
#include "server/web/webform.h"
#include "server/web/webhtml.h"
#include "server/web/webpageframe.h"

#include <QSqlQuery>
#include <QVariant>

namespace kuv {

using WebPageFrame::CRLF;
using WebPageFrame::lines;

namespace {

const QString ORDERS[] = {QStringLiteral("ADMIN"), QStringLiteral("PCNO"), QStringLiteral("START")};
const QString PAID_CHOICES[] = {QStringLiteral("PAID"), QStringLiteral("NOT PAID"),
                                QStringLiteral("PAID AND NOT PAID")};
const QString ROW_COLOURS[] = {QStringLiteral("#FFFFFF"), QStringLiteral("#CCCCCC")};
// How often a report being read asks whether it is to stop.
constexpr int ROWS_BETWEEN_CHECKS = 1024;

struct Column {
    const char *width;
    const char *header;
};
// In the order of the SELECT list in reportPieces. Heading and records stand in separate tables,
// so the shared widths are what lines them up.
const Column COLUMNS[] = {
    {"14%", "Computer"},     {"14%", "Administrator"}, {"26%", "Start Time"}, {"10%", "Used Minutes"},
    {"10%", "Less Minutes"}, {"10%", "Free Minutes"},  {"14%", "Amount"},
};

// Gives two decimals even for whole amounts: 12.5 becomes "12.50" and 0 becomes "0.00".
QString amountText(double amount)
{
    return QString::number(roundTo2(amount), 'f', 2);
}

// A database null leaves the cell empty, which keeps it apart from a stored 0.
QString number(const QVariant &value)
{
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'g', 15);
}

// The match is exact, case included. Taking the array by reference keeps its length, which
// std::begin and std::end need.
bool listed(const QString &value, const auto &choices)
{
    return std::find(std::begin(choices), std::end(choices), value) != std::end(choices);
}

// The label is a name from the database and is escaped; the colour is one of ROW_COLOURS. The
// seven cells repeat the widths of COLUMNS by hand, so a changed width must be changed here too.
QString subtotalRow(const QString &colour, const QString &label, double subtotal)
{
    return lines({
        QStringLiteral("<tr bgcolor=") + colour + QLatin1Char('>'),
        QStringLiteral("<td nowrap width='14%'><font size=2></font></td>"),
        QStringLiteral("<td nowrap width='14%'><font size=2></font></td>"),
        QStringLiteral("<td nowrap width='26%'><font size=2></font></td>"),
        QStringLiteral("<td nowrap width='10%'><font size=2></font></td>"),
        QStringLiteral("<td nowrap width='10%'><font size=2></font>Sub Total</td>"),
        QStringLiteral("<td nowrap width='10%'>") + escapeHtml(label) + QStringLiteral(" : </td>"),
        QStringLiteral("<td nowrap width='14%' align='right'><b>") + amountText(subtotal)
            + QStringLiteral("</b></td></tr>"),
    });
}

// The rule spans all seven columns, and the total stands under the amounts.
QString grossTotalRows(double total)
{
    return lines({
        QStringLiteral("<tr>"),
        QStringLiteral("<td nowrap colspan=7><hr></hr></td></tr>"),
        QStringLiteral("<tr >"),
        QStringLiteral("<td nowrap width='14%'></td>"),
        QStringLiteral("<td nowrap width='14%'></td>"),
        QStringLiteral("<td nowrap width='26%'></td>"),
        QStringLiteral("<td nowrap width='10%'></td>"),
        QStringLiteral("<td nowrap width='10%'></td>"),
        QStringLiteral("<td nowrap width='10%'>GROSS TOTAL : </td>"),
        QStringLiteral("<td nowrap width='14%' align='right'><b>") + amountText(total)
            + QStringLiteral("</b></td></tr>"),
    });
}

QString reportHeading(const WebUsageReport::Choice &choice)
{
    // The dates are echoed as the user typed them and so are escaped; paid and order come from the
    // fixed lists and go in as they are.
    QString text = QStringLiteral("<b>From : ") + escapeHtml(choice.fromText) + QStringLiteral(" To : ")
                   + escapeHtml(choice.toText) + QStringLiteral(" [ Transaction : ") + choice.paid
                   + QStringLiteral("] [ Sorted By : ") + choice.order + QStringLiteral(" ]</b>") + CRLF
                   + QStringLiteral("<table width='100%' bgcolor='#FFFFFF' border='1' cellspacing='1' "
                                    "cellpadding='0'>")
                   + CRLF + QStringLiteral("<tr>") + CRLF;
    for (const Column &column : COLUMNS)
        text += QStringLiteral("<td nowrap width='") + QLatin1String(column.width)
                + QStringLiteral("'><font size=2>") + QLatin1String(column.header)
                + QStringLiteral("</font></td>") + CRLF;
    // The heading's table is complete here, and a second one is opened for the records, which
    // reportPieces closes at its end.
    return text + QStringLiteral("</tr></table>") + CRLF
           + QStringLiteral("<table width='100%' border='0' cellspacing='0' cellpadding='0'>") + CRLF;
}

// The selection of a checked request, with its bound values.
QString selection(const WebUsageReport::Choice &choice, QVariantList *values)
{
    // The values must be in the order of the question marks. Both ends belong to the period: a
    // record starting exactly at from or to is included.
    QString where = QStringLiteral(" WHERE MEMBERFLAG = ? AND START >= ? AND START <= ?");
    *values = {choice.memberFlag, toDbDateTime(choice.from), toDbDateTime(choice.to)};
    // "PAID AND NOT PAID" adds no condition. NULL is asked for separately because in SQL a
    // comparison of NULL with 0 is not true, and such records would drop out of the unpaid ones.
    if (choice.paid == QLatin1String("PAID"))
        where += QStringLiteral(" AND PAID <> 0");
    else if (choice.paid == QLatin1String("NOT PAID"))
        where += QStringLiteral(" AND (PAID = 0 OR PAID IS NULL)");
    // The order is one of three column names checked by readChoice.
    where += QStringLiteral(" ORDER BY ") + choice.order;
    // Within a group the records follow their start time: PCNO gives " ORDER BY PCNO, START".
    // Sorting by START needs no second key.
    if (choice.order != QLatin1String("START"))
        where += QStringLiteral(", START");
    return where;
}

} // namespace

WebUsageReport::WebUsageReport(ServerContext &context)
    : m_context(context)
{
}

// Reads all fields first and then reports the first one that fails, in the order of the tests
// below. *message is written only on refusal, and the pointer must not be null.
std::optional<WebUsageReport::Choice> WebUsageReport::readChoice(const WebForm &form, QString *message)
{
    Choice choice;
    choice.order = form.GetFormVariable(QStringLiteral("ORDERBY"));
    choice.paid = form.GetFormVariable(QStringLiteral("PAID"));
    const QString type = form.GetFormVariable(QStringLiteral("TYPEUSER"));
    choice.fromText = form.GetFormVariable(QStringLiteral("FROMDATE"));
    choice.toText = form.GetFormVariable(QStringLiteral("FROMTO"));
    const std::optional<QDateTime> from = parseWebDateTime(choice.fromText);
    const std::optional<QDateTime> to = parseWebDateTime(choice.toText);
    if (!listed(choice.order, ORDERS))
        *message = QStringLiteral("Choose the order from the list.");
    else if (type != QLatin1String("0") && type != QLatin1String("1"))
        *message = QStringLiteral("Choose the type of user from the list.");
    else if (!listed(choice.paid, PAID_CHOICES))
        *message = QStringLiteral("Choose paid, not paid or both.");
    else if (!from || !to)
        *message = QStringLiteral("Type the dates as MM/DD/YYYY HH:MM:SS AM.");
    else {
        // The tests above leave "0" or "1" here, so the conversion cannot fail, and both dates
        // hold a value.
        choice.memberFlag = type.toInt();
        choice.from = *from;
        choice.to = *to;
        return choice;
    }
    return std::nullopt;
}

QStringList WebUsageReport::formPieces(const QString &user, const QString &token,
                                       const QString &message) const
{
    // One reading of the clock fills both date fields, so they start out equal and the user widens
    // the period.
    const QString now = escapeHtml(webDateTimeText(m_context.clock->now()));
    QString notice = message.isEmpty() ? QString()
                                       : QStringLiteral("<p><b>") + escapeHtml(message)
                                             + QStringLiteral("</b></p>") + CRLF;
    // Puts label and field into the row as finished markup; text that needs escaping, such as now,
    // must be escaped before.
    const auto row = [](const QString &label, const QString &field) {
        return QStringLiteral("<tr><td width='122' align='right'>") + label
               + QStringLiteral("</td><td width='214'>") + field + QStringLiteral("</td></tr>");
    };
    // The form is a single piece with the notice in front. The option and radio values must equal
    // the strings readChoice checks, or the choice is refused; the hidden fields carry user and
    // token into the next post.
    return {notice + lines({
        QStringLiteral("<p><font face='Arial, Helvetica, sans-serif'><b>COMPUTER USAGE REPORT</b></font></p>"),
        QStringLiteral("<form name='form1' method='post' action=''>"),
        QStringLiteral("<input type='hidden' name='WEBUSERNAME' value='") + escapeHtml(user) + QStringLiteral("'>"),
        QStringLiteral("<input type='hidden' name='WEBPASSWORD' value='") + escapeHtml(token) + QStringLiteral("'>"),
        QStringLiteral("<table width='350' border=1><tr><td>"),
        QStringLiteral("<table width='350' border=0 cellspacing=2 cellpadding=2>"),
        row(QStringLiteral("Order By :"),
            QStringLiteral("<select name='ORDERBY' size='1'>") + CRLF
                + QStringLiteral("<option value='ADMIN' selected>Administrators</option>") + CRLF
                + QStringLiteral("<option value='PCNO'>Computer Name</option>") + CRLF
                + QStringLiteral("<option value='START'>Start Time</option>") + CRLF + QStringLiteral("</select>")),
        row(QStringLiteral("Type of User : "),
            QStringLiteral("<select name='TYPEUSER' size='1'>") + CRLF
                + QStringLiteral("<option value='0' selected>None Member</option>") + CRLF
                + QStringLiteral("<option value='1'>Member</option>") + CRLF + QStringLiteral("</select>")),
        row(QStringLiteral("From Date Time :"),
            QStringLiteral("<input type='text' name='FROMDATE' value='") + now + QStringLiteral("'>")),
        row(QStringLiteral("To Date Time :"),
            QStringLiteral("<input type='text' name='FROMTO'value='") + now + QStringLiteral("'>")),
        QStringLiteral("<tr><td colspan=2><table width='100%' border=1><tr><td>"),
        QStringLiteral("<input type='radio' name='PAID' value='PAID' checked>Paid "),
        QStringLiteral("<input type='radio' name='PAID' value='NOT PAID'>Not Paid "),
        QStringLiteral("<input type='radio' name='PAID' value='PAID AND NOT PAID'>Paid and Not"),
        QStringLiteral("</td></tr></table></td></tr>"),
        QStringLiteral("<tr><td colspan=2 align=center>"
                       "<input type='submit' name='SUBMIT' value='Display Report'></td></tr>"),
        QStringLiteral("</table></td></tr>"),
        QStringLiteral("</table></FORM>"),
    })};
}

QStringList WebUsageReport::reportPieces(const QSqlDatabase &db, const Choice &choice, ReportProgress *progress)
{
    QStringList pieces{reportHeading(choice)};
    QVariantList values;
    const QString sql = QStringLiteral("SELECT PCNO, ADMIN, START, USEDMINS, PAUSEMIN, FREEMIN, AMOUNT "
                                       "FROM ACCOUNTING")
                        + selection(choice, &values);
    auto query = runQuery(db, sql, values);
    const int groupColumn = choice.order == QLatin1String("ADMIN") ? 1 : 0;
    const bool grouped = choice.order != QLatin1String("START");
    double subtotal = 0;
    double gross = 0;
    QString group;
    QString colour;
    int count = 0;
    while (query && query->next()) {
        if (progress && count % ROWS_BETWEEN_CHECKS == 0 && progress->cancelled())
            return {};
        const QString key = query->value(groupColumn).toString().trimmed();
        if (grouped && count > 0 && key != group) {
            pieces << subtotalRow(colour, group, subtotal);
            subtotal = 0;
        }
        group = key;
        colour = ROW_COLOURS[count++ % 2];
        QString row = QStringLiteral("<tr bgcolor=") + colour + QLatin1Char('>') + CRLF;
        const QString cells[] = {query->value(0).toString(), query->value(1).toString(),
                                 webDateTimeText(fromDbDateTime(query->value(2))),
                                 number(query->value(3)), number(query->value(4)),
                                 number(query->value(5))};
        for (int i = 0; i < 6; ++i)
            row += QStringLiteral("<td nowrap width='") + QLatin1String(COLUMNS[i].width)
                   + QStringLiteral("' align=center><font size=2>") + escapeHtml(cells[i])
                   + QStringLiteral("</font></td>") + CRLF;
        const double amount = query->value(6).toDouble();
        row += QStringLiteral("<td nowrap width='14%' align='right'><font size=2> ") + amountText(amount)
               + QStringLiteral("</font></td></tr>") + CRLF;
        pieces << row;
        subtotal += amount;
        gross += amount;
    }
    QString end;
    if (count > 0) {
        if (grouped)
            end += subtotalRow(colour, group, subtotal);
        end += grossTotalRows(gross);
    }
    pieces << end + QStringLiteral("</table>") + CRLF;
    return pieces;
}

} // namespace kuv
