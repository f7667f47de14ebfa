/*
 * Lets the chief administrator list members, add one, top up minutes and set a password. A handler
 * opens its own short-lived view of the account database, reloads it and finds the member before
 * it reads or changes a row. Where a password is involved the work has two halves: checks first,
 * then hashing on a worker, then a callback that opens a new view, because the table may have
 * changed meanwhile. Successful changes are answered with the member as read back from the table.
 */
#include "server/web/api/membersapi.h"

#include "server/core/hashworkers.h"
#include "server/core/servercontext.h"
#include "server/people/memberrecord.h"
#include "server/people/membersview.h"
#include "server/web/api/adminapiservices.h"
#include "server/web/api/apirouter.h"
#include "server/web/api/jsoninput.h"

#include <QJsonArray>

#include <memory>

namespace kuv {

namespace {

// Ten million minutes, about 19 years. The negative of it is the lower limit for the time left and
// for a top-up.
constexpr double MOST_MINUTES = 1e7;
constexpr int LONGEST_NAME = 30;
constexpr int LONGEST_PASSWORD = 100;

// The view comes back unloaded: callers must reload() it before they use rows() or FindMember().
std::unique_ptr<MembersView> membersOf(const AdminApiServices &services)
{
    auto view = std::make_unique<MembersView>(services.context.account);
    view->setLog(services.context.log);
    view->setTicketsDatabase(services.context.cafe);
    return view;
}

// A null column stays null in the JSON, so a client can tell "no value" from 0 minutes.
QJsonValue minutesValue(const QVariant &stored)
{
    return stored.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(stored.toDouble());
}

// The password is left out, so no answer built from this carries it.
QJsonObject memberJson(const MemberRecord &row)
{
    return QJsonObject{{QStringLiteral("username"), row.userName.trimmed()},
                       {QStringLiteral("time_left"), minutesValue(row.timeLeft)},
                       {QStringLiteral("initial_time"), minutesValue(row.initialTime)}};
}

HttpResponse noMember(const QString &name)
{
    return HttpResponse::error(404, QStringLiteral("There is no member named \"%1\".").arg(name));
}

HttpResponse listMembers(const AdminApiServices &services)
{
    const std::unique_ptr<MembersView> view = membersOf(services);
    QString error;
    if (!view->reload(&error))
        return HttpResponse::error(500, QStringLiteral("The members could not be read: ") + error);
    QJsonArray list;
    for (const MemberRecord &row : view->rows())
        list.append(memberJson(row));
    return HttpResponse::json(list);
}

// Reloads before searching, so the answer shows what the table holds after the write. current() is
// read after FindMember() has succeeded, as it is the found row that is wanted.
HttpResponse memberAnswer(MembersView &view, const QString &name)
{
    if (!view.reload() || !view.FindMember(name))
        return noMember(name);
    return HttpResponse::json(memberJson(*view.current()));
}

// Maps the result of a write to a status: written gives the member, an existing name 409, refused
// input 400 with the reason, and a failed write leaves the switch for the 500 below.
HttpResponse saveOutcome(MemberSave save, const QString &error, MembersView &view, const QString &name)
{
    switch (save) {
    case MemberSave::Written:
        return memberAnswer(view, name);
    case MemberSave::NothingDone:
        return HttpResponse::error(409, QStringLiteral("\"%1\" is a member already.").arg(name));
    case MemberSave::Refused:
        return HttpResponse::error(400, error);
    case MemberSave::Failed:
        break;
    }
    return HttpResponse::error(500, QStringLiteral("The member could not be written: ") + error);
}

void addMember(AdminApiServices &services, QObject &receiver, const ApiCall &call,
               const HttpReply &reply)
{
    JsonInput input(call.body);
    MemberEntry entry;
    entry.userName = input.text(QStringLiteral("username"), LONGEST_NAME);
    entry.password = input.text(QStringLiteral("password"), LONGEST_PASSWORD);
    // An absent time counts as 0. A wrong one also yields 0 here, but has set the input's error
    // and is stopped by ok() below. Fifteen digits keep 1e7 as "10000000", where the default six
    // would write "1e+07".
    entry.timeLeft = QString::number(
        input.optionalNumber(QStringLiteral("time_left"), -MOST_MINUTES, MOST_MINUTES).value_or(0), 'g', 15);
    entry.initialTime = QString::number(
        input.optionalNumber(QStringLiteral("initial_time"), 0, MOST_MINUTES).value_or(0), 'g', 15);
    if (!input.ok())
        return reply(HttpResponse::error(400, input.error()));
    // Looking for the name first spares a hash for a member that exists. It does not settle the
    // matter, as another request may add the same name while the hash is being made.
    if (const auto view = membersOf(services); view->reload() && view->FindMember(entry.userName))
        return reply(HttpResponse::error(409, QStringLiteral("\"%1\" is a member already.").arg(entry.userName)));
    AdminApiServices *s = &services;
    // The lambdas take copies of the entry and the reply, since this function has returned by the
    // time they are needed.
    HashWorkers::run<std::optional<QVariant>>(
        &receiver, [password = entry.password] { return MemberTable::storedPassword(password); },
        [s, entry, reply](const std::optional<QVariant> &stored) {
            if (!stored)
                return reply(HttpResponse::error(500, QStringLiteral("The password could not be hashed.")));
            // A new view, because the one used for the check above is gone. If the name was taken
            // meanwhile, the outcome of the save decides the answer.
            const std::unique_ptr<MembersView> view = membersOf(*s);
            QString error;
            view->reload();
            const MemberSave save = view->addHashedMember(entry, *stored, &error);
            reply(saveOutcome(save, error, *view, entry.userName.trimmed()));
        });
}

// Adds minutes to what the member has left; a negative number takes some away. With 30 minutes
// left, add=60 writes "90" and add=-45 writes "-15".
HttpResponse topUp(AdminApiServices &services, const ApiCall &call)
{
    JsonInput input(call.body);
    const double added = input.number(QStringLiteral("add"), -MOST_MINUTES, MOST_MINUTES);
    if (!input.ok())
        return HttpResponse::error(400, input.error());
    const std::unique_ptr<MembersView> view = membersOf(services);
    if (!view->reload() || !view->FindMember(call.param(0)))
        return noMember(call.param(0));
    const MemberRecord &was = *view->current();
    // The entry holds copies, so its name can still be used for the answer after updateMember(),
    // whatever that does to the rows `was` refers to. A null time converts to 0 before the sum.
    const MemberEntry entry{was.userName, QString(),
                            QString::number(was.timeLeft.toDouble() + added, 'g', 15),
                            QString::number(was.initialTime.toDouble(), 'g', 15)};
    QString error;
    const MemberSave save = view->updateMember(entry, &error);
    return saveOutcome(save, error, *view, entry.userName);
}

void newPassword(AdminApiServices &services, QObject &receiver, const ApiCall &call,
                 const HttpReply &reply)
{
    JsonInput input(call.body);
    const QString password = input.text(QStringLiteral("password"), LONGEST_PASSWORD);
    if (!input.ok())
        return reply(HttpResponse::error(400, input.error()));
    const QString name = call.param(0);
    {
        // An unknown name gets its 404 without a hash being made. The view ends with this block,
        // as the callback opens its own.
        const std::unique_ptr<MembersView> view = membersOf(services);
        if (!view->reload() || !view->FindMember(name))
            return reply(noMember(name));
    }
    AdminApiServices *s = &services;
    HashWorkers::run<std::optional<QVariant>>(
        &receiver, [password] { return MemberTable::storedPassword(password); },
        [s, name, reply](const std::optional<QVariant> &stored) {
            if (!stored)
                return reply(HttpResponse::error(500, QStringLiteral("The password could not be hashed.")));
            const std::unique_ptr<MembersView> view = membersOf(*s);
            // Searched again because the member may have been removed or renamed while the worker
            // was hashing.
            if (!view->reload() || !view->FindMember(name))
                return reply(noMember(name));
            // Two copies of the row as it is now, after the hashing: `now` differs from `was` in
            // the password alone, so minutes changed in the meantime are not put back to older
            // values.
            const MemberRecord was = *view->current();
            MemberRecord now = was;
            now.password = *stored;
            QString error;
            if (!MemberTable::update(s->context.account, was, now, &error))
                return reply(HttpResponse::error(500, QStringLiteral("The password could not be written: ") + error));
            reply(memberAnswer(*view, name));
        });
}

} // namespace

void addMemberRoutes(ApiRouter &router, AdminApiServices &services, QObject &receiver)
{
    using Sync = ApiRouter::SyncHandler;
    using Async = ApiRouter::Handler;
    // The handlers hold plain pointers, so services and receiver must outlive the routes. The two
    // routes that hash are asynchronous and reply later; the other two return their answer
    // directly.
    AdminApiServices *s = &services;
    QObject *r = &receiver;
    router.add("GET", QStringLiteral("/api/v1/members"), RouteAccess::Chief,
               Sync([s](const ApiCall &) { return listMembers(*s); }));
    router.add("POST", QStringLiteral("/api/v1/members"), RouteAccess::Chief,
               Async([s, r](const ApiCall &call, const HttpReply &reply) { addMember(*s, *r, call, reply); }));
    router.add("POST", QStringLiteral("/api/v1/members/{username}/minutes"), RouteAccess::Chief,
               Sync([s](const ApiCall &call) { return topUp(*s, call); }));
    router.add("POST", QStringLiteral("/api/v1/members/{username}/password"), RouteAccess::Chief,
               Async([s, r](const ApiCall &call, const HttpReply &reply) { newPassword(*s, *r, call, reply); }));
}

} // namespace kuv
