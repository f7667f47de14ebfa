#pragma once

#include "server/billing/money.h"

#include <QDateTime>
#include <QString>

struct OtherCharge;

// Where a saved bill's other charges go besides the café database: the sales journal of
// the inventory system, when an inventory database is in use. A save calls postChargeLine
// for every charge it settles and then postJournalHeader once with their sum, inside the
// café database's transaction of the save.
//
// NOTE: the journal lives on another connection, so the café transaction cannot take it
// along; a posting that writes must hold its rows until the café transaction has committed,
// or a save that fails after posting leaves a journal entry for a bill that was not saved.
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
};

// Without an inventory database nothing is posted.
// FIXME: the posting to INVJH/INVJI comes with the inventory module; until then every café
// runs with this one.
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
