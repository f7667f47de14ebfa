#pragma once

#include "common/money.h"
#include "server/stations/chargeterms.h"
#include "server/stations/stationglance.h"

#include <QSqlDatabase>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace kuv {

struct PcRow;
struct ServerContext;

// What an operator watches a station for besides its row: a customer calling the staff, a
// usage with few minutes left, a usage that runs without a limit, and what an idle station
// still has to be paid for (its unpaid usage records and other charges, as its bill sums
// them).
struct StationAttention {
    bool calling = false;
    bool endingSoon = false;
    bool openEnded = false;
    Money owed;
    // What a stop would charge the usage now; nothing when the row cannot tell.
    std::optional<Money> currentBill;
    // The zone the station belongs to; empty for none.
    QString zone;
};

// Reads the attention of station rows: the global ENDING_SOON_MINUTES, the charge terms and
// which stations have anything unpaid once, then each row; only those stations' bills are
// read and summed.
class StationAttentionReader
{
public:
    explicit StationAttentionReader(const ServerContext &context);

    StationAttention of(const PcRow &row) const;
    double endingSoonMinutes() const { return m_endingSoonMinutes; }

private:
    Money owedBy(const QString &pcNo) const;
    const ChargeTerms &termsOf(const PcRow &row, const QString &zone) const;

    const ServerContext &m_context;
    double m_endingSoonMinutes = DEFAULT_ENDING_SOON_MINUTES;
    ChargeTerms m_terms;
    // The stations (PCNO as stored) with an unpaid usage record or charge; none known when
    // they could not be read, and then every idle station's bill is read.
    std::optional<QSet<QString>> m_withUnpaid;
    // Each station's zone by its number; empty for a café without zones.
    QHash<QString, QString> m_zones;
    // The charge terms of each zone a station was read in, by zone name.
    mutable QHash<QString, ChargeTerms> m_zoneTerms;
};

} // namespace kuv
