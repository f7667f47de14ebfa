#pragma once

// A server started by a test binds its listeners and its command socket to the ServerIP
// setting, else to the machine's primary address. Tests keep it on the loopback, on ports
// that are free: a server that cannot listen ends at once.

#include "common/ctlreg.h"
#include "server/core/db/serverregistry.h"
#include "support/listenerports.h"

#include <QString>

inline const QString LOOPBACK_SERVER_IP = QStringLiteral("127.0.0.1");

// Writes ServerIP into the registry store the server in `programFolder` will read and, unless
// the test has chosen its ports already, picks an offset under which they are free.
inline void keepServerOnLoopback(const QString &programFolder,
                                 const QString &address = LOOPBACK_SERVER_IP)
{
    ctlReg registry(ctlReg::defaultFilePath(programFolder));
    kuv::ServerRegistry::write(registry, kuv::ServerRegistry::SERVER_IP, address);
    if (qEnvironmentVariableIsEmpty("KUV_PORT_OFFSET"))
        chooseFreePortOffset(QHostAddress(address), {});
}
