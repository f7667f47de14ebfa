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

// The same moment as the console's Log Window shows it, date and time apart:
// "12/13/2026 1:05:09 PM".
QString logTimeShown(const QDateTime &t);

// Clock label: "01:05:09 PM".
QString clockText(const QTime &t);

// Short clock label: "01:05 PM".
QString clockTextShort(const QTime &t);

// The general date of a usage's start, as the grids show it: "12/13/2026 1:05:09 PM";
// empty for an invalid one (an idle station).
QString startText(const QDateTime &start);

// "mm/dd/yyyy": "12/13/2026".
QString usDate(const QDate &d);
