#include "common/protocolresume.h"

#include "common/protocolkeywords.h"
#include "common/protocoltext.h"

QByteArray ProtocolResume::build() const
{
    return toWire(Keyword::RESUME + QString::number(minutes) + QLatin1Char(Keyword::FIELD_SEPARATOR)
                  + Keyword::WHO + trimSpaces(who));
}

std::optional<ProtocolResume> ProtocolResume::parseArgument(const QString &argument)
{
    const qsizetype separator = argument.indexOf(QLatin1Char(Keyword::FIELD_SEPARATOR));
    if (separator <= 0)
        return std::nullopt;
    const QStringView whoField = QStringView(argument).sliced(separator + 1);
    if (!whoField.startsWith(Keyword::WHO))
        return std::nullopt;
    bool ok = false;
    const qint64 minutes = QStringView(argument).first(separator).toLongLong(&ok);
    if (!ok || minutes < 0)
        return std::nullopt;
    return ProtocolResume{minutes, whoField.sliced(Keyword::WHO.size()).toString()};
}
