#pragma once

#include "common/money.h"
#include "server/core/db/tablekeys.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

namespace kuv {

// One row of the PC table: a station and, while START is set, its usage. The row is the
// station's whole live state; operations read it fresh from the table and write it back.
struct PcRow {
    qint64 id = 0; // the surrogate key (PC_KEY_COLUMN), never shown
    QString pcNo;
    QString ip;
    QDateTime start; // invalid (null in the table) while the station is idle
    double setMin = 0;
    double used = 0;
    double remain = 0;
    QString member;
    QString status;
    Money ratePerHour; // as typed: a rate is a number column, not a currency one
    double memberFlag = 0;
    Money advPay;
    double freeMin = 0;
    double pauseMin = 0;
    QDateTime pausedAt; // PAUSEDT: invalid while not paused
    QString pauses;     // PAUSES: where the usage's pauses lie (PauseSpans)
    // USED or PAUSEMIN held no value: the current bill cannot be worked out.
    bool billFiguresMissing = false;

    bool inUse() const { return start.isValid(); }
    bool paused() const { return pausedAt.isValid(); }
    bool memberUsage() const { return memberFlag == 1; }
};

// The PC table's columns.
namespace PcColumn {
inline constexpr QLatin1String ID(PC_KEY_COLUMN);
inline constexpr QLatin1String PCNO("PCNO");
inline constexpr QLatin1String IP("IP");
inline constexpr QLatin1String START("START");
inline constexpr QLatin1String SETMIN("SETMIN");
inline constexpr QLatin1String USED("USED");
inline constexpr QLatin1String REMAIN("REMAIN");
inline constexpr QLatin1String MEMBER("MEMBER");
inline constexpr QLatin1String STATUS("STATUS");
inline constexpr QLatin1String RATEPERHOUR("RATEPERHOUR");
inline constexpr QLatin1String MEMBERFLAG("MEMBERFLAG");
inline constexpr QLatin1String ADVPAY("ADVPAY");
inline constexpr QLatin1String FREEMIN("FREEMIN");
inline constexpr QLatin1String PAUSEMIN("PAUSEMIN");
inline constexpr QLatin1String PAUSEDT("PAUSEDT");
inline constexpr QLatin1String PAUSES("PAUSES");
} // namespace PcColumn

// One column of a row and the value to write into it.
struct PcField {
    QLatin1String column;
    QVariant value;
};
using PcFields = QList<PcField>;

// A date and time as the table stores it; a null value for an invalid one.
QVariant pcDateTimeValue(const QDateTime &when);

} // namespace kuv
