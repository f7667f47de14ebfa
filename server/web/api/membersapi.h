#pragma once

class QObject;

namespace kuv {

class ApiRouter;
struct AdminApiServices;

// The members of the account database: the list, a new member, minutes topped up and a new
// password. Passwords are hashed on the hash workers, never on the event loop; the answer
// follows on `receiver`'s thread. Only the chief administrator may call them, as at the
// console.
void addMemberRoutes(ApiRouter &router, AdminApiServices &services, QObject &receiver);

} // namespace kuv
