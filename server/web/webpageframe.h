#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kuv {

// The parts of every web answer that belong to no particular page: the response header,
// the frame around the body, and the login, refusal and error pages. Lines end in CRLF.
namespace WebPageFrame {

inline const QString CRLF = QStringLiteral("\r\n");

// The header lines, each ended by CRLF; the frame's first empty line ends the header.
QByteArray responseHeader(const QDateTime &now);
QString frameStart();
QString frameEnd();

QString loginBody();
QString refusalBody(const QString &address);
QString errorBody();

// The lines joined, each ended by CRLF.
QString lines(std::initializer_list<QString> lines);

} // namespace WebPageFrame

} // namespace kuv
