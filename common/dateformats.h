#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Date and time texts of the log, the clock labels and the database. AM/PM and digits are
// always English, whatever the locale.

// Time column of the activity log: "mm/dd/yyyy" run together with "H:MM:SS AM/PM",
// e.g. 13 Dec 2026 13:05:09 -> "12/13/20261:05:09 PM".
QString logTimeColumn(const QDateTime &t);

// Clock label: "01:05:09 PM".
QString clockText(const QTime &t);

// Short clock label: "01:05 PM".
QString clockTextShort(const QTime &t);

// Date and time as stored in the database: "2026-12-13 13:05:09" (local time).
QString toDatabaseDateTime(const QDateTime &t);

// Reads "YYYY-MM-DD HH:MM:SS" as local time; anything else gives an invalid QDateTime.
QDateTime fromDatabaseDateTime(const QString &text);

// "mm/dd/yyyy": "12/13/2026".
QString usDate(const QDate &d);
