#include "server/comms/requesthandler.h"

#include "common/clock.h"
#include "common/protocolreply.h"
#include "common/protocolrequest.h"
#include "common/protocoltext.h"
#include "common/rounding.h"
#include "server/core/activitylog.h"
#include "server/core/announcer.h"
#include "server/core/db/sqlrunner.h"
#include "server/core/prompter.h"
#include "server/core/servercontext.h"
#include "server/core/ticktimer.h"
#include "server/people/administratorsview.h"
#include "server/people/membercredit.h"
#include "server/people/memberlookup.h"
#include "server/stations/pctable.h"
#include "server/stations/stationoperations.h"
#include "server/stations/stationstatus.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcRequests, "kuv.requests")

constexpr int REQUEST_FIELDS = 3;
const QLatin1Char QUOTE('\'');
const QString REQUESTING_STATUS = QStringLiteral("RQ");

// Minutes as the log shows them: whole numbers without decimals.
QString minutesText(double minutes)
{
    return QString::number(minutes, 'g', 15);
}

RequestFailure databaseFailure(const QString &error)
{
    return RequestFailure{RequestFailure::Kind::Database, error};
}

QString kindText(RequestFailure::Kind kind)
{
    switch (kind) {
    case RequestFailure::Kind::FewerThanThreeFields:
        return QStringLiteral("The request has fewer than three fields");
    case RequestFailure::Kind::QuoteInLogin:
        return QStringLiteral("A user name or password holds a quote");
    case RequestFailure::Kind::Database:
        break;
    }
    return QStringLiteral("Database error");
}

} // namespace

QString RequestFailure::message() const
{
    QString text = kindText(kind);
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    return QString::number(int(kind)) + QStringLiteral(": ") + text + QStringLiteral(" Try Again");
}

RequestHandler::RequestHandler(ServerContext &context, StationOperations &operations,
                               const AdministratorsView &administrators, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_operations(operations)
    , m_administrators(administrators)
{
}

std::optional<qint64> RequestHandler::loginMinutes(double initialTime, double timeLeft)
{
    return MemberCredit::loginMinutes(initialTime, timeLeft, std::nullopt);
}

QDateTime RequestHandler::now() const
{
    // The table keeps whole seconds.
    const QDateTime t = m_context.clock->now();
    return t.addMSecs(-t.time().msec());
}

std::optional<RequestFailure> RequestHandler::handle(const IncomingRequest &request,
                                                     const Reply &reply)
{
    TickPause pause(*m_context.tick);
    if (splitFields(fromWire(request.data)).size() < REQUEST_FIELDS)
        return RequestFailure{RequestFailure::Kind::FewerThanThreeFields, QString()};
    if (request.remoteIp == request.serverIp) {
        requestFromServerMachine(request, reply);
        return std::nullopt;
    }
    const std::optional<ProtocolRequest> parsed = ProtocolRequest::parse(request.data);
    if (!parsed)
        return std::nullopt; // not a request: no reply
    if (trimSpaces(parsed->computerIp) != request.remoteIp) {
        qCWarning(lcRequests).noquote() << "request for station" << parsed->computerIp << "from"
                                        << request.remoteIp << "not answered";
        return std::nullopt;
    }
    return handleStationRequest(*parsed, reply);
}

RequestHandler::Outcome RequestHandler::handleStationRequest(const ProtocolRequest &request,
                                                             const Reply &reply)
{
    switch (request.kind) {
    case ProtocolRequest::Kind::Login:
        return memberLogin(request, reply);
    case ProtocolRequest::Kind::Logout:
        return memberLogout(request, reply);
    case ProtocolRequest::Kind::LogMe:
        return loginCheck(request, reply);
    case ProtocolRequest::Kind::Request:
        return requestForMinutes(request, reply);
    }
    return std::nullopt;
}

void RequestHandler::report(const RequestFailure &failure)
{
    m_context.prompter->tell(failure.message(), RequestFailure::TITLE);
}

// --- Member login ---------------------------------------------------------------------------

RequestHandler::Outcome RequestHandler::memberLogin(const ProtocolRequest &request,
                                                    const Reply &reply)
{
    const QString &user = request.value;
    if (user.contains(QUOTE) || request.password.contains(QUOTE))
        return RequestFailure{RequestFailure::Kind::QuoteInLogin, QString()};
    QString error;
    double timeLeft = 0;
    std::optional<qint64> minutes = acceptedMinutes(user, request.password, &timeLeft, &error);
    if (!error.isEmpty())
        return databaseFailure(error);
    if (minutes) {
        const std::optional<bool> onStation = memberOnStation(user, &error);
        if (!onStation)
            return databaseFailure(error);
        if (*onStation)
            minutes.reset();
    }
    if (!minutes) {
        reply(ProtocolReply::loginRefused().build());
        m_context.log->LogWindow(QStringLiteral("Member login -> ") + user
                                 + QStringLiteral(" Invalid Password from ") + request.computerIp);
        return std::nullopt;
    }
    const qint64 usageMinutes = *minutes < 1 ? OPEN_ENDED_MINUTES : *minutes;
    // The station is answered only once its row holds the member's usage, so a station
    // never runs a usage that the server does not count.
    if (Outcome failure = startMemberUsage(user, request.computerIp, usageMinutes, timeLeft))
        return failure;
    reply(ProtocolReply::loginAccepted(request.password, usageMinutes).build());
    return std::nullopt;
}

std::optional<qint64> RequestHandler::acceptedMinutes(const QString &user, const QString &password,
                                                      double *timeLeft, QString *error)
{
    // A blank password would find the member by name alone: nobody logs in without one.
    if (password.trimmed().isEmpty())
        return std::nullopt;
    MemberLookup lookup(m_context.account);
    if (!lookup.SQLFindMember(user, password, error))
        return std::nullopt;
    *timeLeft = lookup.timeLeft();
    return MemberCredit::loginMinutes(lookup.initialTime(), lookup.timeLeft(),
                                      MemberCredit::read(m_context.cafe));
}

std::optional<bool> RequestHandler::memberOnStation(const QString &user, QString *error)
{
    auto query = runQuery(m_context.cafe, QStringLiteral("SELECT COUNT(*) FROM PC WHERE MEMBER = ?"),
                          {user}, error);
    if (!query || !query->next())
        return std::nullopt;
    return query->value(0).toLongLong() > 0;
}

RequestHandler::Outcome RequestHandler::startMemberUsage(const QString &user, const QString &ip,
                                                         qint64 minutes, double timeLeft)
{
    QString error;
    std::optional<PcRow> station;
    if (!findStation(ip, &station, &error))
        return databaseFailure(error);
    if (station && station->inUse()) {
        if (Outcome failure = endUsage(*station))
            return failure;
        m_context.log->LogWindow(QStringLiteral("Member force logout -> ") + user
                                 + QStringLiteral(" Used Minutes -> ")
                                 + minutesText(station->used - station->pauseMin));
    }
    if (station) {
        m_context.log->LogWindow(QStringLiteral("Member login -> ") + user
                                 + QStringLiteral(" Timeleft -> ") + minutesText(timeLeft));
    }
    const double setMinutes = double(minutes);
    bool written = false;
    if (station) {
        written = PcTable::update(m_context.cafe, station->id,
                                  {{PcColumn::START, pcDateTimeValue(now())},
                                   {PcColumn::USED, 0.0},
                                   {PcColumn::MEMBER, user},
                                   {PcColumn::MEMBERFLAG, 1.0},
                                   {PcColumn::SETMIN, setMinutes},
                                   {PcColumn::REMAIN, setMinutes},
                                   {PcColumn::STATUS, StationStatus::STARTED}},
                                  &error);
    } else {
        // A station the table does not know yet is added under its address.
        const double open = double(OPEN_ENDED_MINUTES);
        written = runStatement(m_context.cafe,
                               QStringLiteral("INSERT INTO PC (PCNO, IP, START, USED, MEMBER, "
                                              "MEMBERFLAG, REMAIN, SETMIN, STATUS) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                               {QStringLiteral("H") + ip, ip, pcDateTimeValue(now()), 0.0, user,
                                1.0, open, open, StationStatus::STARTED},
                               &error);
    }
    Q_EMIT stationsChanged();
    if (!written)
        return databaseFailure(error);
    return std::nullopt;
}

RequestHandler::Outcome RequestHandler::endUsage(const PcRow &row)
{
    const UsageRecordOutcome outcome = m_operations.RecordUsage(row.id, StationStatus::STOP,
                                                                m_operations.currentInputs());
    if (outcome == UsageRecordOutcome::Failed)
        return databaseFailure(QStringLiteral("the usage of ") + row.pcNo
                               + QStringLiteral(" could not be recorded"));
    return std::nullopt;
}

// --- Logout, login check, request for minutes -----------------------------------------------

RequestHandler::Outcome RequestHandler::onStation(const ProtocolRequest &request, const Reply &reply,
                                                  const std::function<Outcome(const PcRow &)> &work)
{
    QString error;
    std::optional<PcRow> station;
    if (!findStation(request.computerIp, &station, &error))
        return databaseFailure(error);
    if (!station) {
        reply(ProtocolReply::lock().build());
        return std::nullopt;
    }
    return work(*station);
}

RequestHandler::Outcome RequestHandler::memberLogout(const ProtocolRequest &request,
                                                     const Reply &reply)
{
    return onStation(request, reply, [&](const PcRow &station) -> Outcome {
        m_context.log->LogWindow(QStringLiteral("Member logout -> ") + request.value
                                 + QStringLiteral(" Used Minutes -> ")
                                 + minutesText(station.used - station.pauseMin));
        if (station.inUse()) {
            if (Outcome failure = endUsage(station))
                return failure;
        }
        Q_EMIT stationsChanged();
        reply(ProtocolReply::logoutDone().build());
        return std::nullopt;
    });
}

RequestHandler::Outcome RequestHandler::loginCheck(const ProtocolRequest &request,
                                                   const Reply &reply)
{
    return onStation(request, reply, [&](const PcRow &) -> Outcome {
        reply(ProtocolReply::loginCheckPassed().build());
        return std::nullopt;
    });
}

RequestHandler::Outcome RequestHandler::requestForMinutes(const ProtocolRequest &request,
                                                          const Reply &reply)
{
    const QString &minutes = request.value;
    return onStation(request, reply, [&](const PcRow &station) -> Outcome {
        m_context.log->LogWindow(QStringLiteral("Computer requesting  -> ") + station.pcNo
                                 + QLatin1Char(' ') + minutes);
        QString error;
        const bool written = PcTable::update(
            m_context.cafe, station.id, {{PcColumn::STATUS, REQUESTING_STATUS + minutes}}, &error);
        Q_EMIT stationsChanged();
        if (!written)
            return databaseFailure(error);
        reply(ProtocolReply::requestNoted().build());
        m_context.announcer->Announce(station.pcNo + QStringLiteral(". requesting ") + minutes
                                      + QLatin1Char('.'));
        return std::nullopt;
    });
}

// A station program on the server machine itself is the administrators' own: it logs in
// with an administrator's name and password and gets a usage without a time limit. Only a
// login is answered; the station rows stay as they are.
void RequestHandler::requestFromServerMachine(const IncomingRequest &request, const Reply &reply)
{
    m_context.log->LogWindow(QStringLiteral("Member login from the same computer"));
    const std::optional<ProtocolRequest> parsed = ProtocolRequest::parse(request.data);
    if (!parsed || parsed->kind != ProtocolRequest::Kind::Login)
        return;
    const bool administrator = m_administrators.findMatch(parsed->value, parsed->password).has_value();
    reply((administrator ? ProtocolReply::loginAccepted(parsed->password, OPEN_ENDED_MINUTES)
                         : ProtocolReply::loginRefused())
              .build());
}

bool RequestHandler::findStation(const QString &ip, std::optional<PcRow> *station, QString *error)
{
    const std::optional<QList<PcRow>> rows = PcTable::readAll(m_context.cafe, PcOrder::ByIp, error);
    if (!rows)
        return false;
    for (const PcRow &row : *rows) {
        if (trimSpaces(row.ip) == ip) {
            *station = row;
            break;
        }
    }
    return true;
}
