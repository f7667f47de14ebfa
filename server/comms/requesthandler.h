#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include "common/result.h"
#include "server/people/administratorpasswords.h"
#include "server/stations/stationoperations.h"
#include "server/people/failurebudget.h"
#include "server/people/memberlookup.h"
#include "server/tickets/ticketloginguard.h"

#include <functional>
#include <optional>

class ProtocolRequest;

namespace kuv {

struct PcRow;
struct ServerContext;

// One complete request as the request listener received it.
struct IncomingRequest {
    QByteArray data;
    QString remoteIp; // the connection's remote address
    QString serverIp; // the request listener's own address
};

// Why a request could not be handled. The console shows it as "CLIENT REQUEST ERROR".
struct RequestFailure {
    enum class Kind {
        FewerThanThreeFields = 1,
        QuoteInLogin = 2, // a user name or password of a login holds a quote
        Database = 3,
    };
    Kind kind;
    QString detail;

    static inline const QString TITLE = QStringLiteral("CLIENT REQUEST ERROR");
    // The error number, ": ", the error text and " Try Again".
    QString message() const;
};

// What a request came to once it is over.
struct RequestDone {
    std::optional<RequestFailure> failure;
    // How long its reply is held back: a wrong password past its failure budget.
    int holdReplyMs = 0;
};

// What handling a request's first part leaves: either the request is over, or a password
// is to be checked first. `check` is pure and runs on a worker; `finish` then does the
// database work and the reply on the event loop with the check's verdict.
struct RequestStep {
    RequestDone done;
    std::function<PasswordVerdict()> check;
    std::function<RequestDone(const PasswordVerdict &)> finish;

    bool waitsForCheck() const { return bool(check); }
};

// The server's side of the stations' requests: member login, member logout, the login check
// and the request for minutes, each answered on its own connection. A prepaid ticket logs in
// as a member does, its number as the user name and its PIN as the password. A login starts the
// member's usage through the station service, a logout ends it there (charged up to the
// moment the member logged out, which a held logout gives), a request
// for minutes marks the station "RQ" and is announced; a call of the staff marks the
// station as calling (StationCalls, not STATUS) and is announced. A request from the server machine
// itself is an administrator's login and touches no station.
//
// A station is named by its address. A request is taken only from that address: one that
// names another station is not answered, so no computer can log another one in or out.
// Every value reaches the database bound, never as SQL text.
class RequestHandler : public QObject
{
    Q_OBJECT
public:
    using Reply = std::function<void(const QByteArray &reply)>;

    // The usage a login without a time limit starts: SETMIN and REMAIN, and the reply's minutes.
    static constexpr qint64 OPEN_ENDED_MINUTES = StationOperations::OPEN_ENDED_MINUTES;

    // `administrators`: the rows the last console login opened, which a login from the server
    // machine is checked against; the login re-fills that list in place.
    RequestHandler(ServerContext &context, StationOperations &operations,
                   const QList<AdministratorRow> &administrators, QObject *parent = nullptr);

    // Handles a request as far as it goes without a password check, with the tick off: at
    // most one reply goes through `reply`, now or from the step's `finish`. A failure ends
    // the handling where it happened (a reply already sent stays sent) and is returned for
    // report(); nothing is written for a malformed request.
    RequestStep handle(const IncomingRequest &request, const Reply &reply);

    // Tells the administrator about a failed request without waiting for anybody: a notice
    // and a line of the activity log.
    void report(const RequestFailure &failure);

    // Wrong member passwords, by address and by member name.
    // The café's one budget, or this door's own where there is none.
    FailureBudget &failureBudget();

    // The minutes of a member's login, by the account's INITIALTIME and TIMELEFT: TIMELEFT
    // as a whole number when both are above 0, nothing (refused) when both are 0, 0 (a usage
    // without a time limit) for every other combination; so while MEMBER_CREDIT_MINUTES sets
    // no limit (MemberCredit).
    static std::optional<qint64> loginMinutes(double initialTime, double timeLeft);

Q_SIGNALS:
    // Station rows changed: the station grid re-reads them.
    void stationsChanged();

private:
    // Handled, or why the database would not let it be: a RequestFailure of the kind
    // Database with this message.
    using Outcome = Result<void>;

    RequestStep handleStationRequest(const ProtocolRequest &request, const Reply &reply);
    // Runs `work` on the request's station; a station the table does not hold is told to
    // lock itself.
    Outcome onStation(const ProtocolRequest &request, const Reply &reply,
                      const std::function<Outcome(const PcRow &)> &work);
    bool refusedAsUnknownWhileSigning(const ProtocolRequest &request, const Reply &reply);
    RequestStep memberLogin(const ProtocolRequest &request, const Reply &reply);
    // The login of the member found once the password is checked: `minutes` as
    // loginMinutes() gives them (nothing: refused).
    RequestDone completeLogin(const ProtocolRequest &request, const Reply &reply,
                              std::optional<qint64> minutes, double timeLeft);
    RequestDone wrongPassword(const ProtocolRequest &request, const Reply &reply);
    RequestDone refuseLogin(const ProtocolRequest &request, const Reply &reply, int holdMs);
    // A ticket login: a user name of a ticket number's form that names no member.
    RequestStep ticketLogin(const ProtocolRequest &request, const Reply &reply);
    RequestDone completeTicketLogin(const ProtocolRequest &request, const Reply &reply,
                                    const QString &number);
    RequestDone wrongTicket(const ProtocolRequest &request, const Reply &reply);
    Outcome memberLogout(const ProtocolRequest &request, const Reply &reply);
    Outcome loginCheck(const ProtocolRequest &request, const Reply &reply);
    Outcome requestForMinutes(const ProtocolRequest &request, const Reply &reply);
    Outcome staffCall(const ProtocolRequest &request, const Reply &reply);
    RequestStep requestFromServerMachine(const IncomingRequest &request, const Reply &reply);

    // Starts the usage of an accepted login through the station service and answers it.
    RequestDone startUsage(const ProtocolRequest &request, const Reply &reply,
                           const MemberStart &start);
    // The first station, by address order, whose IP trimmed is exactly `ip`; nothing when
    // there is none.
    Result<std::optional<PcRow>> findStation(const QString &ip);
    QDateTime now() const;

    ServerContext &m_context;
    StationOperations &m_operations;
    const QList<AdministratorRow> &m_administrators;
    FailureBudget m_failures;
    TicketLoginGuard m_ticketGuard;
};

} // namespace kuv
