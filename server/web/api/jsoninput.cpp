#include "server/web/api/jsoninput.h"

#include <QJsonValue>

#include <cmath>

namespace kuv {

bool holdsControlCharacter(const QString &text)
{
    // The loop sees UTF-16 units, so a character beyond U+FFFF, such as an emoji, arrives as two
    // surrogates and is refused as well.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c.category() == QChar::Other_Surrogate || c == QChar(0xFFFD))
            return true;
    }
    return false;
}

void JsonInput::fail(const QString &message)
{
    // Later failures are dropped, so the answer names the field that was read first.
    if (m_error.isEmpty())
        m_error = message;
}

double JsonInput::number(const QString &name, double lowest, double highest)
{
    if (!m_body.contains(name)) {
        fail(QStringLiteral("\"%1\" is missing.").arg(name));
        return 0;
    }
    return optionalNumber(name, lowest, highest).value_or(0);
}

std::optional<double> JsonInput::optionalNumber(const QString &name, double lowest, double highest)
{
    const QJsonValue value = m_body.value(name);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        fail(QStringLiteral("\"%1\" must be a number.").arg(name));
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (number < lowest || number > highest) {
        // Fifteen digits print a limit of 1e7 as 10000000; the default six would give 1e+07.
        fail(QStringLiteral("\"%1\" must lie from %2 to %3.")
                 .arg(name, QString::number(lowest, 'g', 15), QString::number(highest, 'g', 15)));
        return std::nullopt;
    }
    return number;
}

QString JsonInput::text(const QString &name, int maxLength)
{
    if (!m_body.contains(name)) {
        fail(QStringLiteral("\"%1\" is missing.").arg(name));
        return QString();
    }
    return optionalText(name, maxLength).value_or(QString());
}

std::optional<QString> JsonInput::optionalText(const QString &name, int maxLength)
{
    const QJsonValue value = m_body.value(name);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString()) {
        fail(QStringLiteral("\"%1\" must be a text.").arg(name));
        return std::nullopt;
    }
    // Trimming comes before the length check: "  ab  " counts as 2 characters, and a text of
    // blanks alone is refused as empty.
    const QString text = value.toString().trimmed();
    if (text.isEmpty() || text.size() > maxLength) {
        fail(QStringLiteral("\"%1\" must hold 1 to %2 characters.").arg(name).arg(maxLength));
        return std::nullopt;
    }
    if (holdsControlCharacter(text)) {
        fail(QStringLiteral("\"%1\" holds a control character.").arg(name));
        return std::nullopt;
    }
    return text;
}

} // namespace kuv
