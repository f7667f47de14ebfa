// The request listener's readers: a station's request and an updater's file request, as
// they arrive on a connection.
#include "common/protocolfilerequest.h"
#include "common/protocolrequest.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray message(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto request = ProtocolRequest::parse(message))
        (void)ProtocolRequest::parse(request->build());
    (void)ProtocolFileRequest::parse(message);
    return 0;
}
