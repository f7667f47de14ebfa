#pragma once

#include "common/money.h"

#include <QDateTime>
#include <QString>

namespace kuv {

struct OtherCharge;

// Where a saved bill's other charges go besides the café database: the sales journal of
// the inventory system, when an inventory database is in use. A save calls postChargeLine
// for every charge it settles and then postJournalHeader once with their sum, inside the
// café database's transaction of the save. The journal lives on another connection, which
// the café transaction cannot take along: so a posting only takes note of its rows, and the
// save calls publish() once the café side has committed (or discard() when it has not).
class InventoryPosting
{
public:
    virtual ~InventoryPosting() = default;

    // One journal line for a charge settled by the save with reference `transactionRef`.
    virtual bool postChargeLine(const OtherCharge &charge, const QString &transactionRef,
                                const QDateTime &saveTime, QString *error) = 0;

    // The journal header: the sum of the settled charges, the bill's name (station number
    // immediately followed by the member).
    virtual bool postJournalHeader(Money othersSum, const QString &name,
                                   const QString &transactionRef, const QDateTime &saveTime,
                                   QString *error) = 0;

    // The café side of the save has committed: writes what was posted for it. False with
    // *error set when the inventory did not take it; the bill is paid all the same.
    virtual bool publish(QString *) { return true; }

    // The café side of the save failed: forgets what was posted for it.
    virtual void discard() {}
};

// Without an inventory database nothing is posted.
class NoInventoryPosting : public InventoryPosting
{
public:
    bool postChargeLine(const OtherCharge &, const QString &, const QDateTime &, QString *) override
    {
        return true;
    }
    bool postJournalHeader(Money, const QString &, const QString &, const QDateTime &,
                           QString *) override
    {
        return true;
    }
};

} // namespace kuv
