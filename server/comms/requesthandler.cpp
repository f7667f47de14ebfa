#include "server/comms/requesthandler.h"

#include "common/clock.h"
#include "common/logtext.h"
#include "common/passwordhash.h"
#include "common/protocolreply.h"
#include "common/protocolrequest.h"
#include "common/protocoltext.h"
#include "common/rounding.h"
#include "server/comms/stationsigning.h"
#include "server/core/activitylog.h"
#include "server/core/announcer.h"
#include "server/core/prompter.h"
#include "server/core/servercontext.h"
#include "server/core/stationcalls.h"
#include "server/core/ticktimer.h"
#include "server/people/membercredit.h"
#include "server/people/memberlookup.h"
#include "server/people/unknownnamecheck.h"
#include "server/stations/memberpresence.h"
#include "server/stations/pctable.h"
#include "server/stations/stationoperations.h"
#include "server/tickets/ticketcode.h"
#include "server/tickets/tickettable.h"

#include <QLoggingCategory>

namespace kuv {

namespace {

Q_LOGGING_CATEGORY(lcRequests, "kuv.requests")

constexpr int REQUEST_FIELDS = 3;
// The minutes a station asks for are a few digits; more is never stored or spoken.
constexpr qsizetype REQUESTED_MINUTES_CHARACTERS = 10;
const QLatin1Char QUOTE('\'');
// Start of the STATUS text of a station that asks for minutes; the minutes follow directly, so a
// request for 30 is stored as RQ30.
const QString REQUESTING_STATUS = QStringLiteral("RQ");

RequestFailure databaseFailure(const QString &error)
{
    return RequestFailure{RequestFailure::Kind::Database, error};
}

// What a request came to as RequestDone tells it.
std::optional<RequestFailure> requestFailureOf(const Result<void> &outcome)
{
    if (outcome)
        return std::nullopt;
    return databaseFailure(outcome.error());
}

// A step with its outcome set and no check or finish is complete as it stands. Without an argument
// it reports no failure, which also serves requests that are deliberately left unanswered.
RequestStep over(std::optional<RequestFailure> failure = std::nullopt)
{
    return RequestStep{RequestDone{std::move(failure), 0}, {}, {}};
}

QString kindText(RequestFailure::Kind kind)
{
    // Database leaves the switch and gets the text below it, so every kind yields a text.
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
    // The parts are joined as number, text, detail in brackets and closing words: a Database
    // failure with the detail "locked" ends in ": Database error (locked) Try Again". The number
    // is the enumerator's value, so reordering Kind changes what operators see.
    QString text = kindText(kind);
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    return QString::number(int(kind)) + QStringLiteral(": ") + text + QStringLiteral(" Try Again");
}

// Both failure counters run on the context's clock, which is dereferenced here and so must be set
// before the handler is created.
RequestHandler::RequestHandler(ServerContext &context, StationOperations &operations,
                               const QList<AdministratorRow> &administrators, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_operations(operations)
    , m_administrators(administrators)
    , m_failures(*context.clock)
    , m_ticketGuard(*context.clock)
{
}

// Works out the minutes without any credit settings; the member login in memberLogin() passes the
// ones read from the cafe database instead.
std::optional<qint64> RequestHandler::loginMinutes(double initialTime, double timeLeft)
{
    return MemberCredit::loginMinutes(initialTime, timeLeft, std::nullopt);
}

FailureBudget &RequestHandler::failureBudget()
{
    return m_context.failures ? *m_context.failures : m_failures;
}

QDateTime RequestHandler::now() const
{
    // The table keeps whole seconds.
    const QDateTime t = m_context.clock->now();
    // Taking off the 0 to 999 milliseconds stays within the same second: 10:15:30.750 becomes
    // 10:15:30.000.
    return t.addMSecs(-t.time().msec());
}

// Too few fields is a failure handed back to the caller. A datagram from the server's own address
// takes the administrators' path before any station check. One that does not parse, or that names
// another address than it came from, ends with neither a reply nor a failure.
RequestStep RequestHandler::handle(const IncomingRequest &request, const Reply &reply)
{
    // Holds the tick until this function returns. A finish runs later, after this pause is gone,
    // so those that touch the tables take their own.
    TickPause pause(*m_context.tick);
    if (splitFields(fromWire(request.data)).size() < REQUEST_FIELDS)
        return over(RequestFailure{RequestFailure::Kind::FewerThanThreeFields, QString()});
    if (request.remoteIp == request.serverIp)
        return requestFromServerMachine(request, reply);
    const std::optional<ProtocolRequest> parsed = ProtocolRequest::parse(request.data);
    if (!parsed)
        return over(); // not a request: no reply
    // The code below finds the station row by the address written in the request, so that address
    // has to be the sender's; otherwise one station could log out or start another.
    if (trimSpaces(parsed->computerIp) != request.remoteIp) {
        qCWarning(lcRequests).noquote() << "request for station" << logText(parsed->computerIp)
                                        << "from" << request.remoteIp << "not answered";
        return over();
    }
    return handleStationRequest(*parsed, reply);
}

RequestStep RequestHandler::handleStationRequest(const ProtocolRequest &request, const Reply &reply)
{
    switch (request.kind) {
    case ProtocolRequest::Kind::Login:
        if (refusedAsUnknownWhileSigning(request, reply))
            return over();
        return memberLogin(request, reply);
    case ProtocolRequest::Kind::Logout:
        return over(requestFailureOf(memberLogout(request, reply)));
    case ProtocolRequest::Kind::LogMe:
        return over(requestFailureOf(loginCheck(request, reply)));
    case ProtocolRequest::Kind::Request:
        return over(requestFailureOf(requestForMinutes(request, reply)));
    case ProtocolRequest::Kind::Call:
        return over(requestFailureOf(staffCall(request, reply)));
    }
    return over();
}

void RequestHandler::report(const RequestFailure &failure)
{
    const QString message = failure.message();
    m_context.log->LogWindow(RequestFailure::TITLE + QStringLiteral(" ") + message);
    m_context.prompter->notice(message, RequestFailure::TITLE);
}

// --- Member login ---------------------------------------------------------------------------

// Without a key a login from an address the table lacks adds its station; with one, every
// station is set up with its key, so an unknown address is nobody's station: it is told to
// lock and adds nothing.
bool RequestHandler::refusedAsUnknownWhileSigning(const ProtocolRequest &request, const Reply &reply)
{
    if (!m_context.signing || !m_context.signing->isOn())
        return false;
    const Result<std::optional<PcRow>> station = findStation(request.computerIp);
    if (!station || *station)
        return false;
    m_context.log->LogWindow(QStringLiteral("Member login -> ") + logText(request.value)
                             + QStringLiteral(" refused: no station at ") + logText(request.computerIp));
    reply(ProtocolReply::lock().build());
    return true;
}

// The member's rows are read here; their passwords are checked on a worker, and the rest
// follows in completeLogin once the verdict is back.
RequestStep RequestHandler::memberLogin(const ProtocolRequest &request, const Reply &reply)
{
    const QString &user = request.value;
    // A quote is a reported failure, not a refusal: the station gets no reply and nothing is
    // counted against it. This comes before the name is used in a lookup.
    if (user.contains(QUOTE) || request.password.contains(QUOTE))
        return over(RequestFailure{RequestFailure::Kind::QuoteInLogin, QString()});
    // A blank password would find the member by name alone: nobody logs in without one.
    if (request.password.trimmed().isEmpty())
        return RequestStep{wrongPassword(request, reply), {}, {}};
    QString error;
    const MemberLookup lookup(m_context.account);
    // No value means the database failed; an empty list means that no member has this name.
    const std::optional<QList<MemberRecord>> rows = lookup.candidates(user, &error);
    if (!rows)
        return over(databaseFailure(error));
    // A ticket is tried only when no member has the name, so a member named like a ticket number
    // still logs in as a member. Any other unknown name goes on to the check with an empty list.
    if (rows->isEmpty() && TicketCode::isNumberShaped(user))
        return ticketLogin(request, reply);
    RequestStep step;
    // Captures copies and not `this`, so the worker shares no state with the handler while other
    // requests are served.
    step.check = [rows = *rows, password = request.password] {
        return MemberLookup::check(rows, password);
    };
    // Holds the same rows as the check because verdict.matched is a position in that list. `this`
    // is a plain pointer, so the handler must still exist when finish is called.
    step.finish = [this, request, reply, rows = *rows](const PasswordVerdict &verdict) -> RequestDone {
        TickPause pause(*m_context.tick);
        if (!verdict.matched)
            return wrongPassword(request, reply);
        QString error;
        MemberLookup lookup(m_context.account);
        // False has two meanings, told apart by `error`: a text is a database failure, an empty
        // one means the row no longer fits the password that was verified.
        if (!lookup.takeVerified(rows.at(*verdict.matched), verdict.rehash, &error)) {
            if (!error.isEmpty())
                return RequestDone{databaseFailure(error), 0};
            // The password was changed while it was checked.
            return wrongPassword(request, reply);
        }
        // The lookup's times are read after takeVerified() has accepted the row, and the credit
        // settings are read now, not when the request came in.
        return completeLogin(request, reply,
                             MemberCredit::loginMinutes(lookup.initialTime(), lookup.timeLeft(),
                                                        MemberCredit::read(m_context.cafe)),
                             lookup.timeLeft());
    };
    return step;
}

RequestDone RequestHandler::completeLogin(const ProtocolRequest &request, const Reply &reply,
                                          std::optional<qint64> minutes, double timeLeft)
{
    const QString &user = request.value;
    if (!minutes)
        return refuseLogin(request, reply, 0);
    const Result<bool> onStation = PcTable::memberPresent(m_context.cafe, user);
    if (!onStation)
        return RequestDone{databaseFailure(onStation.error()), 0};
    if (*onStation)
        return refuseLogin(request, reply, 0);
    if (m_context.presence) {
        const Result<MemberPresence::Take> taken = m_context.presence->take(user, request.computerIp);
        if (!taken)
            return RequestDone{databaseFailure(taken.error()), 0};
        if (*taken == MemberPresence::Take::HeldElsewhere) {
            qCInfo(lcRequests).noquote() << "member" << logText(user) << "is in use at another branch";
            return refuseLogin(request, reply, 0);
        }
    }
    const qint64 usageMinutes = *minutes < 1 ? OPEN_ENDED_MINUTES : *minutes;
    const RequestDone done = startUsage(request, reply,
                                        MemberStart{user, request.computerIp, usageMinutes, timeLeft, false});
    // A usage that did not start (a station busy in a transfer, a failure) holds nobody.
    if (m_context.presence) {
        const Result<bool> started = PcTable::memberPresent(m_context.cafe, user);
        if (started && !*started)
            m_context.presence->release(user);
    }
    return done;
}

// The station is answered only once its row holds the usage, so a station never runs a
// usage that the server does not count.
RequestDone RequestHandler::startUsage(const ProtocolRequest &request, const Reply &reply,
                                       const MemberStart &start)
{
    const Result<MemberStartOutcome> started = m_operations.StartMemberUsage(start);
    if (!started)
        return RequestDone{databaseFailure(started.error()), 0};
    if (*started == MemberStartOutcome::StationBusy) {
        m_context.log->LogWindow(QStringLiteral("Member login -> ") + logText(start.user)
                                 + QStringLiteral(" refused: the station is busy in a transfer"));
        reply(ProtocolReply::loginRefused().build());
        return RequestDone{};
    }
    reply(ProtocolReply::loginAccepted(request.password, start.minutes).build());
    return RequestDone{};
}

// Past its failure budget, a wrong password's refusal is held back; the refusal itself is
// the same.
RequestDone RequestHandler::wrongPassword(const ProtocolRequest &request, const Reply &reply)
{
    const QString address = trimSpaces(request.computerIp);
    const int holdMs = failureBudget().fail(FailureBudget::keysFor(address, request.value));
    if (holdMs > 0) {
        qCWarning(lcRequests).noquote() << "wrong password for member" << logText(request.value)
                                        << "from" << address << "- refusal held" << holdMs << "ms";
    }
    return refuseLogin(request, reply, holdMs);
}

// Shared end of the refused member and ticket logins, so the station gets the same reply whatever
// the cause.
RequestDone RequestHandler::refuseLogin(const ProtocolRequest &request, const Reply &reply, int holdMs)
{
    reply(ProtocolReply::loginRefused().build());
    m_context.log->LogWindow(QStringLiteral("Member login -> ") + logText(request.value)
                             + QStringLiteral(" Invalid Password from ") + logText(request.computerIp));
    // A refusal is a normal outcome, so no failure is set. The hold is only passed on in the
    // result; nothing waits here.
    return RequestDone{std::nullopt, holdMs};
}

// --- Ticket login ---------------------------------------------------------------------------

// The ticket is read here and its PIN checked on a worker; the rest follows in
// completeTicketLogin once the verdict is back.
RequestStep RequestHandler::ticketLogin(const ProtocolRequest &request, const Reply &reply)
{
    const QString address = trimSpaces(request.computerIp);
    if (m_ticketGuard.blocked(address)) {
        m_context.log->LogWindow(QStringLiteral("Ticket login -> ") + logText(request.value)
                                 + QStringLiteral(" refused: ticket logins from ") + logText(address)
                                 + QStringLiteral(" are blocked"));
        return RequestStep{refuseLogin(request, reply, 0), {}, {}};
    }
    const QString number = TicketCode::normalized(request.value);
    QString error;
    const auto ticket = TicketTable::find(m_context.cafe, number, &error);
    if (!ticket)
        return over(databaseFailure(error));
    RequestStep step;
    if (!*ticket) {
        // As long as a wrong PIN takes: the refusal does not tell which numbers exist.
        step.check = [pin = TicketCode::normalized(request.password)] {
            checkAgainstNobody(pin);
            return PasswordVerdict{};
        };
        step.finish = [this, request, reply](const PasswordVerdict &) -> RequestDone {
            TickPause pause(*m_context.tick);
            return wrongTicket(request, reply);
        };
        return step;
    }
    step.check = [hash = (*ticket)->pinHash, pin = TicketCode::normalized(request.password)] {
        PasswordVerdict verdict;
        if (isPasswordHash(hash) && verifyPassword(hash, pin))
            verdict.matched = 0;
        return verdict;
    };
    step.finish = [this, request, reply, number](const PasswordVerdict &verdict) -> RequestDone {
        TickPause pause(*m_context.tick);
        if (!verdict.matched)
            return wrongTicket(request, reply);
        return completeTicketLogin(request, reply, number);
    };
    return step;
}

// The ticket is read again: it may have been used up or taken by another station while its
// PIN was checked.
RequestDone RequestHandler::completeTicketLogin(const ProtocolRequest &request, const Reply &reply,
                                                const QString &number)
{
    QString error;
    const auto found = TicketTable::find(m_context.cafe, number, &error);
    if (!found)
        return RequestDone{databaseFailure(error), 0};
    if (!*found)
        return refuseLogin(request, reply, 0);
    const TicketRecord &ticket = **found;
    const qint64 minutes = qint64(roundWhole(ticket.minutesLeft));
    const Result<bool> onStation = PcTable::memberPresent(m_context.cafe, number);
    if (!onStation)
        return RequestDone{databaseFailure(onStation.error()), 0};
    // The station rows tell where a ticket is in use; its STATION only shows it.
    if (minutes < 1 || ticket.expiredOn(now().date()) || *onStation)
        return refuseLogin(request, reply, 0);
    return startUsage(request, reply,
                      MemberStart{number, request.computerIp, minutes, ticket.minutesLeft, true});
}

// A wrong number or PIN counts against the station's ticket logins and, like a wrong
// password, against its failure budget.
RequestDone RequestHandler::wrongTicket(const ProtocolRequest &request, const Reply &reply)
{
    const QString address = trimSpaces(request.computerIp);
    // The guard counts by address alone and is separate from the budget that wrongPassword()
    // charges, so one wrong ticket adds to both.
    if (m_ticketGuard.fail(address)) {
        // BLOCK_MS is in milliseconds and is shown in minutes: 600000 would read as 10.
        const QString line = QStringLiteral("Ticket logins from %1 refused for %2 minutes after %3 "
                                            "wrong numbers or PINs")
                                 .arg(logText(address))
                                 .arg(TicketLoginGuard::BLOCK_MS / 60000)
                                 .arg(TicketLoginGuard::FAILURES);
        m_context.log->LogWindow(line);
        qCWarning(lcRequests).noquote() << line;
    }
    return wrongPassword(request, reply);
}

// --- Logout, login check, request for minutes -----------------------------------------------

RequestHandler::Outcome RequestHandler::onStation(const ProtocolRequest &request, const Reply &reply,
                                                  const std::function<Outcome(const PcRow &)> &work)
{
    // Common frame of the requests that need a known station. A failed read returns the failure
    // without a reply; an address with no row is told to lock and counts as handled. `work`
    // therefore runs only with an existing row, and before this function returns, so callers may
    // capture by reference.
    const Result<std::optional<PcRow>> station = findStation(request.computerIp);
    if (!station)
        return failureOf(station);
    if (!*station) {
        reply(ProtocolReply::lock().build());
        return {};
    }
    return work(**station);
}

RequestHandler::Outcome RequestHandler::memberLogout(const ProtocolRequest &request,
                                                     const Reply &reply)
{
    // A logout the station had to hold happened that long ago; none is before the usage
    // it ends, which the station service sees to.
    const QDateTime moment = now().addSecs(-qMax<qint64>(0, request.heldSeconds.value_or(0)));
    return onStation(request, reply, [&](const PcRow &station) -> Outcome {
        // A usage that could not be recorded still runs: no answer, so the station asks again.
        const Outcome ended = m_operations.LogoutMember(station.id, request.value, moment);
        if (!ended)
            return ended;
        reply(ProtocolReply::logoutDone().build());
        return {};
    });
}

RequestHandler::Outcome RequestHandler::loginCheck(const ProtocolRequest &request,
                                                   const Reply &reply)
{
    // Passes for every station that has a row, without looking at its state; an unknown one gets
    // the lock from onStation().
    return onStation(request, reply, [&](const PcRow &) -> Outcome {
        reply(ProtocolReply::loginCheckPassed().build());
        return {};
    });
}

RequestHandler::Outcome RequestHandler::requestForMinutes(const ProtocolRequest &request,
                                                          const Reply &reply)
{
    // Cut once here, so the log, the STATUS text and the announcement all use the same short
    // value.
    const QString minutes = request.value.left(REQUESTED_MINUTES_CHARACTERS);
    return onStation(request, reply, [&](const PcRow &station) -> Outcome {
        m_context.log->LogWindow(QStringLiteral("Computer requesting  -> ") + station.pcNo
                                 + QLatin1Char(' ') + logText(minutes));
        const Outcome written =
            PcTable::update(m_context.cafe, station.id, {{PcColumn::STATUS, REQUESTING_STATUS + minutes}});
        // Sent before the result is looked at. After a failed write the station gets no reply and
        // nothing is announced.
        Q_EMIT stationsChanged();
        if (!written)
            return written;
        reply(ProtocolReply::requestNoted().build());
        m_context.announcer->Announce(station.pcNo + QStringLiteral(". requesting ") + minutes
                                      + QLatin1Char('.'));
        return {};
    });
}

RequestHandler::Outcome RequestHandler::staffCall(const ProtocolRequest &request, const Reply &reply)
{
    return onStation(request, reply, [&](const PcRow &station) -> Outcome {
        // Answered first, so the station gets the same reply whether or not its call is passed on
        // to the staff.
        reply(ProtocolReply::callNoted().build());
        // Where nothing listens for calls, or the station called within the minute, the
        // call is answered and goes no further.
        if (!m_context.calls || m_context.calls->call(station.pcNo) != StationCalls::Outcome::Noted)
            return {};
        m_context.log->LogWindow(QStringLiteral("Call staff -> ") + station.pcNo);
        m_context.announcer->AnnounceCall(station.pcNo);
        Q_EMIT stationsChanged();
        return {};
    });
}

// A station program on the server machine itself is the administrators' own: it logs in
// with an administrator's name and password and gets a usage without a time limit. Only a
// login is answered; the station rows stay as they are.
RequestStep RequestHandler::requestFromServerMachine(const IncomingRequest &request, const Reply &reply)
{
    m_context.log->LogWindow(QStringLiteral("Member login from the same computer"));
    const std::optional<ProtocolRequest> parsed = ProtocolRequest::parse(request.data);
    // Other kinds, and text that does not parse, end without a reply or a failure; the log line
    // above has been written by then.
    if (!parsed || parsed->kind != ProtocolRequest::Kind::Login)
        return over();
    RequestStep step;
    // The administrators' rows are copied into the check, so the worker reads its own list.
    step.check = [rows = m_administrators, user = parsed->value, password = parsed->password] {
        PasswordVerdict verdict;
        if (const std::optional<int> row = AdministratorPasswords::findMatch(rows, user, password))
            verdict.matched = *row;
        return verdict;
    };
    // Needs neither the handler nor a table, so it captures no `this` and takes no tick pause. An
    // accepted login gets the password back as it was sent, like the other logins.
    step.finish = [reply, password = parsed->password](const PasswordVerdict &verdict) {
        reply((verdict.matched ? ProtocolReply::loginAccepted(password, OPEN_ENDED_MINUTES)
                               : ProtocolReply::loginRefused())
                  .build());
        return RequestDone{};
    };
    return step;
}

// Keeps three results apart: a failure when the table cannot be read, an empty optional when no
// row has the address, and otherwise a row.
Result<std::optional<PcRow>> RequestHandler::findStation(const QString &ip)
{
    const Result<QList<PcRow>> rows = PcTable::readByIp(m_context.cafe, ip);
    if (!rows)
        return failureOf(rows);
    if (rows->isEmpty())
        return std::optional<PcRow>();
    // When several rows share the address, the first one returned by readByIp() is used.
    return std::optional<PcRow>(rows->first());
}

} // namespace kuv
