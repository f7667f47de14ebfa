#include "server/web/webstationpage.h"

#include "common/numbermask.h"
#include "common/rounding.h"
#include "server/core/servercontext.h"
#include "server/core/stationcalls.h"
#include "server/stations/chargeterms.h"
#include "server/stations/pctable.h"
#include "server/stations/stationoperations.h"
#include "server/stations/usagecharge.h"
#include "server/web/memberdebts.h"
#include "server/web/webdatetime.h"
#include "server/web/webform.h"
#include "server/web/webhtml.h"
#include "server/web/webpageframe.h"

#include <QStringBuilder>

#include <cmath>
#include <limits>
#include <optional>

namespace kuv {

using WebPageFrame::CRLF;
using WebPageFrame::lines;

namespace {

const QString ROW_COLOURS[] = {QStringLiteral("#FFCC66"), QStringLiteral("#CCCCCC")};
const QString RATE_OUT_OF_RANGE = QStringLiteral("The rate per hour must be a whole number from 0 to 32767.");
const QString TYPED_RATE_OUT_OF_RANGE = QStringLiteral("The rate per hour must be a number from 0 to 32767.");
const QString MINUTES_NOT_NUMBER = QStringLiteral("The minutes must be a number.");

// Formats a value for a cell or an input. 90.0 gives "90" and 2.5 gives "2.5".
QString number(double value)
{
    // Whole numbers, the most of what a row shows, without the general conversion.
    constexpr double WHOLE_LIMIT = 1e15;
    // The limit keeps the cast within qint64; an infinite value fails it and takes the general
    // conversion.
    if (value == std::trunc(value) && std::abs(value) < WHOLE_LIMIT)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

// A number typed into a field: empty text is 0, anything else must be a number.
std::optional<double> typedNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// A rate typed into "RH": a whole number within 16 bits.
std::optional<qint16> typedRate(const QString &text)
{
    const std::optional<double> value = typedNumber(text);
    // The range is tested on the double, because converting one that does not fit qint16 is
    // undefined. 40000 gives nothing, and an empty field is a rate of 0.
    if (!value || *value < std::numeric_limits<qint16>::min()
        || *value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return qint16(roundWhole(*value));
}

// A rate typed into "RH" and stored as typed: 25.5 stays 25.5 (the charge takes it whole).
std::optional<Money> typedStoredRate(const QString &text)
{
    const std::optional<double> value = typedNumber(text);
    if (!value || *value < 0 || *value > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return Money::fromDouble(*value);
}

// Compares names with the blanks trimmed on both sides but the case kept, and returns a copy of
// the first match, which does not depend on the list living on.
std::optional<PcRow> findStation(const QList<PcRow> &rows, const QString &station)
{
    const QString wanted = station.trimmed();
    for (const PcRow &row : rows) {
        if (row.pcNo.trimmed() == wanted)
            return row;
    }
    return std::nullopt;
}

// Opens the form, the outer table, the bar's own table and the TRANSFERCOMPUTER list, and leaves
// them all open. The options of freeStations must follow directly, then tableHeading, which closes
// the list. The button values are the very words runAction compares with.
QString buttonBar(const QString &user, const QString &token)
{
    return lines({
        QStringLiteral("<form name='form1' method='post' action=''>"),
        QStringLiteral("<table width='100%' border=1 cellspacing=0 cellpadding=0>"),
        QStringLiteral("<tr><td>"),
        QStringLiteral("<table width='100%' border=1 cellspacing=0 cellpadding=0>"),
        QStringLiteral("<tr bgcolor=#0033CC><td><input type='hidden' name='ACTION' value='1'>"),
        QStringLiteral("<input type='hidden' name='WEBUSERNAME' value='") + escapeHtml(user)
            + QStringLiteral("'>"),
        QStringLiteral("<input type='hidden' name='WEBPASSWORD' value='") + escapeHtml(token)
            + QStringLiteral("'>"),
        QStringLiteral("<input type='submit' name='SUBMIT' value='Start'>"),
        QStringLiteral("<input type='submit' name='SUBMIT' value='Stop'>"),
        QStringLiteral("<input type='submit' name='SUBMIT' value='Update Changes'>"),
        QStringLiteral("<input type='submit' name='SUBMIT' value='Transfer'>"),
        QStringLiteral("<select name='TRANSFERCOMPUTER' size='1'>"),
        QStringLiteral("<option value=''>Select Computer</option>"),
    });
}

// Stations in use are left out, since this list offers targets for a transfer.
QString freeStations(const QList<PcRow> &rows)
{
    QString options;
    for (const PcRow &row : rows) {
        if (!row.inUse())
            options += QStringLiteral("<option value='") + escapeHtml(row.pcNo) + QStringLiteral("'>")
                       + escapeHtml(row.pcNo) + QStringLiteral("</option>") + CRLF;
    }
    return options;
}

// Ends the list begun by buttonBar, adds the minute fields that startStation reads, closes the
// bar's table and opens the table of rows, which pieces closes.
QString tableHeading()
{
    // The order and widths match the cells of stationRow, where the widths are written out again;
    // a column added here needs its cell there. The 2% cell before these stands over the radio
    // buttons.
    static const std::pair<const char *, const char *> HEADERS[] = {
        {"12%", "Computer Name"}, {"10%", "IP Address"}, {"13%", "Start Time"}, {"5%", "Bill"},
        {"5%", "Rate/Hr"}, {"5%", "U. Min"}, {"5%", "L. Min"}, {"5%", "R. Min"},
        {"5%", "I. Min"}, {"8%", "Login Name"}, {"10%", "Status"}, {"10%", "Adv. Pay"},
        {"5%", "F. Min"},
    };
    QString text = lines({
        QStringLiteral("</select>"),
        QStringLiteral("<select name='ADDSELECT' size='1'>"),
        QStringLiteral("<option value='0'>Adjust Initial/Free</option>"),
        QStringLiteral("<option value='1'>Additional Minutes</option>"),
        QStringLiteral("<option value='2'>Additional Free</option>"),
        QStringLiteral("</select>"),
        QStringLiteral("<input type='text' name='ADDITIONAL' size='4'>"),
        QStringLiteral("<input type='submit' name='SUBMIT' value='Report'>"),
        QStringLiteral("<input type='submit' name='SUBMIT' value='Refresh'>"),
        QStringLiteral("</td></tr></table>"),
        QStringLiteral("<table width=100% border=0 cellspacing=0 cellpadding=0>"),
        QStringLiteral("<tr bgcolor=#FFFFFF>"),
        QStringLiteral("<td width=2% nowrap> </td>"),
    });
    for (const auto &[width, header] : HEADERS)
        text += QStringLiteral("<td width=") + QLatin1String(width)
                + QStringLiteral(" nowrap><font size=2><b>") + QLatin1String(header)
                + QStringLiteral("</b></font></td>") + CRLF;
    return text + QStringLiteral("</tr>") + CRLF;
}

// The login name, and the minutes its member owes once the account has run below 0.
QString loginName(const PcRow &row, const QHash<QString, double> &debts)
{
    // A debt is shown when the row is a member's usage and the table has an entry for that name;
    // otherwise the plain name is returned. An entry of 12.5 adds " (owes 12.5 min)".
    const auto owed = debts.constFind(row.member);
    if (!row.memberUsage() || owed == debts.constEnd())
        return row.member;
    return row.member + QStringLiteral(" (owes ") + number(*owed) + QStringLiteral(" min)");
}

// A station whose customer calls the staff stands out until the call is acknowledged at
// the console; the page is as it always was for every other station.
const QString CALLING_ROW_COLOUR = QStringLiteral("#FFC83D");
// The leading blank parts the mark from the status text it is appended to.
const QString CALLING_MARK = QStringLiteral(" CALLS STAFF");

QString stationRow(const PcRow &row, const QString &colour, const QHash<QString, double> &debts,
                   bool calling, const ChargeTerms &terms)
{
    const QString station = row.pcNo.trimmed();
    const QString initial = row.setMin == 0
        ? QString(QStringLiteral("<td width=5% nowrap>") % inp(QStringLiteral("IM") % station, number(row.setMin))
                  % QStringLiteral(" </td>"))
        : QString(QStringLiteral("<td width=5% nowrap align=center>") % Fnt(number(row.setMin))
                  % QStringLiteral("</td>"));
    return lines({
        QStringLiteral("<tr bgcolor=") % colour % QLatin1Char('>'),
        QStringLiteral("<td width=2% nowrap><input type='radio' name='PCNO' value='")
            % escapeHtml(row.pcNo) % QStringLiteral("'></td>"),
        QStringLiteral("<td width=12% nowrap>") % Fnt(row.pcNo) % QStringLiteral(" </td>"),
        QStringLiteral("<td width=10% nowrap>") % Fnt(row.ip) % QStringLiteral("</td>"),
        QStringLiteral("<td width=13% nowrap><font size=2>") % escapeHtml(webDateTimeText(row.start))
            % QStringLiteral("</font> </td>"),
        QStringLiteral("<td width=5% align=center nowrap>")
            % Fnt(chargeSoFar(row, terms).text(NumberMask::Fixed2)) % QStringLiteral(" </td>"),
        QStringLiteral("<td width=5% nowrap>") % inp(QStringLiteral("RH") % station, row.ratePerHour.plainText())
            % QStringLiteral(" </td>"),
        QStringLiteral("<td width=5% nowrap align=center>") % Fnt(number(row.used)) % QStringLiteral(" </td>"),
        QStringLiteral("<td width=5% nowrap>") % inp(QStringLiteral("LM") % station, number(row.pauseMin))
            % QStringLiteral(" </td>"),
        QStringLiteral("<td width=5% nowrap align=center>") % Fnt(number(row.remain)) % QStringLiteral(" </td>"),
        initial,
        QStringLiteral("<td width=8% nowrap>") % Fnt(loginName(row, debts)) % QStringLiteral(" </td>"),
        QStringLiteral("<td width=10% nowrap>") % Fnt(calling ? row.status + CALLING_MARK : row.status)
            % QStringLiteral(" </td>"),
        QStringLiteral("<td width=10% align=center nowrap>") % Fnt(row.advPay.plainText()) % QStringLiteral(" </td>"),
        QStringLiteral("<td width=5% nowrap align=center>") % Fnt(number(row.freeMin)) % QStringLiteral(" </td>"),
        QStringLiteral("</tr>"),
    });
}

} // namespace

// Context and operations are held by reference and must outlive the page. The context may have no
// calls object; then nothing is connected and stationRows marks no row. With m_rows as the
// receiver, Qt ends the connection when the cache is destroyed.
WebStationPage::WebStationPage(ServerContext &context, StationOperations &operations)
    : m_context(context)
    , m_operations(operations)
    , m_rows(operations)
{
    // A station calling the staff stands out at once, as does the call's end.
    if (m_context.calls)
        QObject::connect(m_context.calls, &StationCalls::changed, &m_rows, &StationListCache::forget);
}

QString WebStationPage::runAction(const WebForm &form, const QString &user)
{
    // Whatever the action does, the page that follows shows the rows afresh.
    m_rows.forget();
    const QString station = form.GetFormVariable(QStringLiteral("PCNO"));
    if (station.isEmpty())
        return QString();
    const Result<QList<PcRow>> rows = PcTable::readAll(m_context.cafe, PcOrder::ByPcNo);
    const std::optional<PcRow> row = rows ? findStation(*rows, station) : std::nullopt;
    if (!row)
        return QString();
    const QString button = form.GetFormVariable(QStringLiteral("SUBMIT"));
    if (button == QLatin1String("Start"))
        return startStation(*row, form, user);
    if (button == QLatin1String("Stop")) {
        ConsoleInputs inputs = m_operations.currentInputs();
        inputs.userName = user;
        if (m_operations.StopStation(row->id, inputs) == StationQueue::Ran::Queued)
            return queuedBehindTransferText(row->pcNo);
    } else if (button == QLatin1String("Transfer")) {
        const QString target = form.GetFormVariable(QStringLiteral("TRANSFERCOMPUTER"));
        if (row->inUse() && m_operations.TransferUsage(row->id, target) == TransferOutcome::Queued)
            return queuedBehindTransferText(row->pcNo);
    } else if (button == QLatin1String("Update Changes")) {
        return updateChanges(*row, form);
    }
    return QString();
}

QString WebStationPage::startStation(const PcRow &row, const WebForm &form, const QString &user)
{
    const QString station = row.pcNo.trimmed();
    const std::optional<qint16> rate = typedRate(form.GetFormVariable(QStringLiteral("RH") + station));
    if (!rate)
        return RATE_OUT_OF_RANGE;
    ConsoleInputs inputs = m_operations.currentInputs();
    inputs.userName = user;
    const std::optional<double> kind = typedNumber(form.GetFormVariable(QStringLiteral("ADDSELECT")));
    if (kind && *kind > 0) {
        const std::optional<double> minutes =
            typedNumber(form.GetFormVariable(QStringLiteral("ADDITIONAL")));
        if (!minutes)
            return MINUTES_NOT_NUMBER;
        inputs.minuteKind = *kind > 1 ? MinuteKind::Free : MinuteKind::Additional;
        inputs.minutesBox = number(*minutes);
    }
    if (m_operations.StartStation(row.id, *rate, inputs).queued)
        return queuedBehindTransferText(row.pcNo);
    return QString();
}

QString WebStationPage::updateChanges(const PcRow &row, const WebForm &form)
{
    const QString station = row.pcNo.trimmed();
    const std::optional<Money> rate
        = typedStoredRate(form.GetFormVariable(QStringLiteral("RH") + station));
    if (!rate)
        return TYPED_RATE_OUT_OF_RANGE;
    const std::optional<double> less = typedNumber(form.GetFormVariable(QStringLiteral("LM") + station));
    const std::optional<double> initial =
        typedNumber(form.GetFormVariable(QStringLiteral("IM") + station));
    if (!less || !initial)
        return MINUTES_NOT_NUMBER;
    PcFields fields{{PcColumn::RATEPERHOUR, rate->toDouble()}, {PcColumn::PAUSEMIN, *less}};
    if (row.setMin == 0)
        fields.append({PcColumn::SETMIN, *initial});
    // NOTE: A write that fails shows on the page, which reads the table again.
    static_cast<void>(PcTable::update(m_context.cafe, row.id, fields));
    Q_EMIT m_operations.stationsChanged();
    return QString();
}

// The message stands before the form. The other pieces must keep this order, because the last one
// closes the row table, the outer table and the form opened by the earlier ones.
QStringList WebStationPage::pieces(const QString &user, const QString &token,
                                   const QString &message) const
{
    QStringList pieces;
    if (!message.isEmpty())
        pieces << QStringLiteral("<p><b>") + escapeHtml(message) + QStringLiteral("</b></p>") + CRLF;
    pieces << buttonBar(user, token) << stationRows();
    pieces << QStringLiteral("</table></td></tr></table></form>") + CRLF;
    return pieces;
}

QString WebStationPage::stationRows() const
{
    if (const std::optional<QByteArray> kept = m_rows.fresh())
        return QString::fromLatin1(*kept);
    const QList<PcRow> stations =
        PcTable::readAll(m_context.cafe, PcOrder::ByPcNo).valueOr(QList<PcRow>());
    QString text = freeStations(stations) + tableHeading();
    const QHash<QString, double> debts = memberDebtsAt(m_context.account, stations);
    const ChargeTerms terms = ChargeTerms::read(m_context.cafe);
    for (qsizetype i = 0; i < stations.size(); ++i) {
        const PcRow &station = stations.at(i);
        const bool calling = m_context.calls && m_context.calls->isCalling(station.pcNo);
        // Only a running usage is charged, at its zone's terms where it has a zone.
        text += stationRow(station, calling ? CALLING_ROW_COLOUR : ROW_COLOURS[i % 2], debts, calling,
                           station.inUse() ? terms.forStation(m_context.cafe, station.id) : terms);
    }
    m_rows.keep(text.toLatin1());
    return text;
}

} // namespace kuv
