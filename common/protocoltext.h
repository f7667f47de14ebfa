#pragma once

#include <QByteArray>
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
