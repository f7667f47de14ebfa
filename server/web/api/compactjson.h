#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <optional>
#include <utility>

namespace kuv {

// Appends JSON as QJsonDocument's compact form writes it (the same escapes, the same numbers),
// straight into one buffer: a list of a thousand objects is written without building a
// QJsonArray of QJsonObjects first, which costs many times what the bytes do. Keys are written
// in the order they are given; QJsonObject keeps its keys sorted, so a writer that gives them
// sorted writes the same bytes.
class CompactJson
{
public:
    // Room for `bytes` more, to write a long list without growing the buffer again and again.
    void reserve(qsizetype bytes) { m_out.reserve(m_out.size() + bytes); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void beginObject() { open('{'); }
    void endObject() { close('}'); }

    void field(QLatin1StringView key, double number);
    void field(QLatin1StringView key, bool truth);
    void field(QLatin1StringView key, const QString &text);
    void field(QLatin1StringView key, std::nullopt_t);
    template<typename T>
    void field(QLatin1StringView key, const std::optional<T> &value)
    {
        if (value)
            field(key, *value);
        else
            field(key, std::nullopt);
    }

    QByteArray take() { return std::exchange(m_out, {}); }

private:
    void open(char bracket);
    void close(char bracket);
    void key(QLatin1StringView name);
    void number(double value);
    void string(const QString &text);
    void appendEscaped(char c);

    QByteArray m_out;
    bool m_first = true;
};

} // namespace kuv
