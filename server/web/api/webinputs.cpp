#include "server/web/api/webinputs.h"

#include "server/stations/stationoperations.h"
#include "server/web/api/adminapiservices.h"

namespace kuv {

ConsoleInputs webInputs(const AdminApiServices &services, const QString &user)
{
    ConsoleInputs inputs = services.stations.currentInputs();
    inputs.userName = user;
    return inputs;
}

} // namespace kuv
