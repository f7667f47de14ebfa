#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QList>

#include <utility>

namespace kuv {

// The fields of one JSON object in the order they are written.
using JsonFields = QList<std::pair<QLatin1StringView, QJsonValue>>;

// Appends JSON as QJsonDocument's compact form writes it (the same escapes, the same numbers),
// straight into one buffer: a list of a thousand objects is written without building a
// QJsonArray of QJsonObjects first, which costs many times what the bytes do.
class CompactJson
{
public:
    void beginArray();
    void endArray();
    void object(const JsonFields &fields);
    QByteArray take() { return std::exchange(m_out, {}); }

private:
    void value(const QJsonValue &value);
    void string(const QString &text);
    void separate();

    QByteArray m_out;
    bool m_first = true;
};

} // namespace kuv
