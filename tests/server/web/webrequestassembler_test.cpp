// A web request is answered once its header has ended and its declared body has arrived;
// one larger than 64 KiB is refused.

#include "server/web/webrequestassembler.h"

#include <gtest/gtest.h>

using namespace kuv;

namespace {

using Assembly = WebRequestAssembler::Assembly;

TEST(WebRequestAssembler, PostInTwoPiecesIsCompleteWithTheSecond)
{
    WebRequestAssembler assembler;
    EXPECT_EQ(assembler.add(3, "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nA=12"), Assembly::Incomplete);
    EXPECT_EQ(assembler.add(4, "GET / HTTP/1.1\r\n\r\n"), Assembly::Complete);
    EXPECT_EQ(assembler.add(3, "345678"), Assembly::Complete);
    EXPECT_EQ(assembler.take(3), QByteArray("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nA=12345678"));
    EXPECT_TRUE(assembler.take(3).isEmpty());
}

TEST(WebRequestAssembler, HeaderInPiecesWaitsForItsEnd)
{
    WebRequestAssembler assembler;
    EXPECT_EQ(assembler.add(1, "GET / HTTP/1.1\r\nHost: a"), Assembly::Incomplete);
    EXPECT_EQ(assembler.add(1, "\r\n\r"), Assembly::Incomplete);
    EXPECT_EQ(assembler.add(1, "\n"), Assembly::Complete);
}

TEST(WebRequestAssembler, OversizedOrBadLengthsAreRefused)
{
    const QByteArray limit = QByteArray::number(WebRequestAssembler::MAX_BYTES);
    const QByteArray over = QByteArray::number(WebRequestAssembler::MAX_BYTES + 1);
    const QByteArray cases[] = {
        "POST / HTTP/1.1\r\nContent-Length: " + over + "\r\n\r\n",
        "POST / HTTP/1.1\r\ncontent-length:-5\r\n\r\n",
        "POST / HTTP/1.1\r\nContent-Length: ten\r\n\r\n",
        "GET / HTTP/1.1\r\nX: " + QByteArray(WebRequestAssembler::MAX_BYTES, 'a'),
    };
    for (const QByteArray &request : cases) {
        WebRequestAssembler assembler;
        EXPECT_EQ(assembler.add(1, request), Assembly::TooLarge) << request.left(60).toStdString();
    }
    WebRequestAssembler assembler;
    EXPECT_EQ(assembler.add(1, "POST / HTTP/1.1\r\nContent-Length: " + limit + "\r\n\r\n"),
              Assembly::Incomplete);
}

} // namespace
