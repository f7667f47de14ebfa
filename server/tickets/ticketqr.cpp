/*
 * Turns a text into a small picture of its QR code, one pixel per module, for callers to enlarge
 * themselves.
 */
#include "server/tickets/ticketqr.h"

#include <qrencode.h>

#include <memory>

namespace kuv {

namespace {

constexpr int QUIET_ZONE = 4;

} // namespace

QImage qrCodeImage(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets libqrencode pick the smallest symbol that fits; the deleter frees it on every
    // return.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return {};
    // A code of 21 modules gives an image 29 pixels wide.
    const int size = code->width + 2 * QUIET_ZONE;
    QImage image(size, size, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of a module's byte tells whether it is dark.
            if (code->data[y * code->width + x] & 1)
                image.setPixelColor(x + QUIET_ZONE, y + QUIET_ZONE, Qt::black);
        }
    }
    return image;
}

} // namespace kuv
