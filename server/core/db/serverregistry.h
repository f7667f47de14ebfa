#pragma once

#include "common/ctlreg.h"

#include <QString>

namespace kuv {

// Where the server keeps its machine-wide settings in the registry store.
namespace ServerRegistry {

inline constexpr quint32 ROOT = ctlReg::HKEY_LOCAL_MACHINE;
inline const QString KEY = QStringLiteral("Software\\ZOPServer");

inline const QString SERVER_IP = QStringLiteral("ServerIP");
inline const QString SOUND = QStringLiteral("Sound");

// The owner caption comes from the organisation the machine is registered to.
inline const QString WINDOWS_KEY = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion");
inline const QString REGISTERED_ORGANIZATION = QStringLiteral("RegisteredOrganization");

inline QString read(const ctlReg &registry, const QString &valueName)
{
    return registry.fGetstring(ROOT, KEY, valueName);
}

inline void write(ctlReg &registry, const QString &valueName, const QString &text)
{
    registry.fSaveString(ROOT, KEY, valueName, text);
}

} // namespace ServerRegistry

} // namespace kuv
