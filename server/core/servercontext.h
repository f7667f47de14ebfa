#pragma once

#include <QSqlDatabase>
#include <QString>

class Clock;
class ctlReg;
class getvarini;

namespace kuv {

class ActivityLog;
class MemberPresence;
class Announcer;
class Prompter;
class StationSigning;
class FailureBudget;
class StationCalls;
class StatusText;
class TickTimer;

// Who is working at the console: the administrator's name from the login window, "SYSTEM"
// while nobody is logged in. Usage records, charges and cash records carry it as ADMIN.
struct ConsoleSession {
    static inline const QString NOBODY = QStringLiteral("SYSTEM");
    QString userName = NOBODY;
};

// The server's long-lived services and connections, made once at start-up and handed to
// every operation that needs them.
struct ServerContext {
    QString programFolder;
    const Clock *clock = nullptr;
    Prompter *prompter = nullptr;
    ActivityLog *log = nullptr;
    Announcer *announcer = nullptr;
    StatusText *status = nullptr;
    TickTimer *tick = nullptr;
    ctlReg *registry = nullptr;
    getvarini *varIni = nullptr;
    ConsoleSession *session = nullptr;
    StationSigning *signing = nullptr;
    // The stations calling the staff; none where nobody listens for calls.
    StationCalls *calls = nullptr;
    // The one failure budget of every login door (members, tickets, the console, the web
    // console, the API); a door without it keeps one of its own.
    FailureBudget *failures = nullptr;
    // Who is in use at every branch sharing the member database; none without a server core.
    MemberPresence *presence = nullptr;

    QSqlDatabase cafe;
    QSqlDatabase account;
    QSqlDatabase inventory;
    bool inventoryInUse = false;
};

} // namespace kuv
