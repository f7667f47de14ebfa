// The station's reading of a command datagram, the server's reading of the station's
// running-programs reply, and the station updater's command datagram.
#include "common/protocolcommand.h"
#include "common/protocolrunningprograms.h"
#include "common/protocolupdatercommand.h"
#include "common/protocoltext.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto command = ProtocolCommand::parse(datagram))
        (void)command->build();
    (void)ProtocolCommand::matchAll(fromWire(datagram));
    if (const auto programs = ProtocolRunningPrograms::parse(datagram))
        (void)programs->build();
    (void)ProtocolUpdaterCommand::parse(datagram);
    return 0;
}
