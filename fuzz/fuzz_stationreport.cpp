// The command socket's readers of what stations send: a state report and an
// acknowledgement, as they arrive in a datagram.
#include "common/protocolnumberedcommand.h"
#include "common/protocolstatereport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto report = StationStateReport::parse(datagram)) {
        // What is read back is what was read.
        if (StationStateReport::parse(report->build()) != report)
            __builtin_trap();
    }
    (void)CommandAcknowledgement::parse(datagram);
    return 0;
}
