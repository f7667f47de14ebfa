// The station's reader of the server's reply to a request.
#include "common/protocolreply.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray message(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto reply = ProtocolReply::parse(message)) {
        (void)reply->acceptsLogin(reply->password);
        (void)ProtocolReply::parse(reply->build());
    }
    return 0;
}
