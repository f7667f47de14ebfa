#pragma once

#include <QImage>
#include <QString>

namespace kuv {

// A QR code of `text` (libqrencode, error correction M): one pixel per module, black on
// white, with the four-module quiet zone a reader needs around it. A null image when the text
// cannot be encoded.
QImage qrCodeImage(const QString &text);

} // namespace kuv
