/*
 * Holds the encoding, trimming and splitting helpers that the protocol messages are built and read
 * with.
 */
#include "common/protocoltext.h"

#include "common/protocolkeywords.h"

QByteArray toWire(const QString &text)
{
    return text.toLatin1();
}

QString fromWire(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

QString trimSpaces(const QString &text)
{
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && text.at(first) == QLatin1Char(' '))
        ++first;
    // Stopping at first keeps the length from going negative when the text is all spaces.
    while (end > first && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.sliced(first, end - first);
}

QStringList splitFields(const QString &message)
{
    return message.split(QLatin1Char(Keyword::FIELD_SEPARATOR));
}
