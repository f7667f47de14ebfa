#pragma once

class ctlReg;

namespace kuv {

// The console's "Enable Sound" switch, kept in the registry value Sound as "1" or "0".
namespace SoundSwitch {

bool read(const ctlReg &registry);
void write(ctlReg &registry, bool on);

} // namespace SoundSwitch

} // namespace kuv
