#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1String>
#include <QString>
#include <QStringList>

// Text on the wire is ISO-8859-1, one byte per character. A character outside it is sent
// as "?".
QByteArray toWire(const QString &text);
QString fromWire(const QByteArray &bytes);

// Removes leading and trailing spaces only: tabs and line breaks belong to the text.
QString trimSpaces(const QString &text);

// Splits a message into its comma-separated fields; empty fields are kept, so a message
// without a comma is one field.
QStringList splitFields(const QString &message);

// The bytes of a keyword as it travels.
inline QByteArray keywordBytes(QLatin1String keyword)
{
    return QByteArray(keyword.data(), keyword.size());
}

// The entry of a table of message forms (each with a `keyword`) whose keyword is the whole
// message, or null.
template<typename Forms>
const typename Forms::value_type *formWithKeyword(const Forms &forms, const QByteArray &message)
{
    for (const auto &form : forms) {
        if (message == QByteArrayView(form.keyword.data(), form.keyword.size()))
            return &form;
    }
    return nullptr;
}
