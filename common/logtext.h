#pragma once

#include <QByteArray>
#include <QString>

// Text from the wire as a log line shows it: every control character (a line break, a tab,
// an escape sequence's start) becomes \xNN, so no peer can forge, split or hide a line of a
// log. Printable text stays as it is.
QString logText(const QString &text);
QString logText(const QByteArray &wireBytes);
