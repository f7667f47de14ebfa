#include "server/core/soundswitch.h"

#include "common/val.h"
#include "server/core/db/serverregistry.h"

namespace kuv {

namespace SoundSwitch {

bool read(const ctlReg &registry)
{
    // A missing or empty value reads as 0: sound off.
    return Val(ServerRegistry::read(registry, ServerRegistry::SOUND)) != 0;
}

void write(ctlReg &registry, bool on)
{
    ServerRegistry::write(registry, ServerRegistry::SOUND, on ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace SoundSwitch

} // namespace kuv
