/*
 * GoogleTest finds these overloads by argument type and calls them to print a value when an
 * assertion fails.
 */
#pragma once

// Readable failure messages for Qt values in GoogleTest assertions.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[';
    // A list of a and b prints as ["a", "b"].
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list[i].toStdString() << '"';
    *os << ']';
}

inline void PrintTo(const QVariant &value, std::ostream *os)
{
    // A null variant prints NULL, while one holding empty text prints nothing.
    if (value.isNull())
        *os << "NULL";
    else
        *os << value.toString().toStdString();
}
