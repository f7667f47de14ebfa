#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kuv {

// Reads the fields of a request's JSON body with their types and limits. The first field
// that is missing or wrong is remembered as the error for the answer; the later reads then
// give their defaults.
class JsonInput
{
public:
    static constexpr int MAX_TEXT = 200;

    explicit JsonInput(const QJsonObject &body) : m_body(body) {}

    double number(const QString &name, double lowest, double highest);
    // Nothing when the field is absent (no error); otherwise as number().
    std::optional<double> optionalNumber(const QString &name, double lowest, double highest);
    // A text of 1 to maxLength characters without control characters, trimmed.
    QString text(const QString &name, int maxLength = MAX_TEXT);
    std::optional<QString> optionalText(const QString &name, int maxLength = MAX_TEXT);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    void fail(const QString &message);

    const QJsonObject &m_body;
    QString m_error;
};

// Whether a text holds a control character (none may reach a row or a station).
bool holdsControlCharacter(const QString &text);

} // namespace kuv
