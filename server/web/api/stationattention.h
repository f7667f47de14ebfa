#pragma once

#include "common/money.h"
#include "server/stations/chargeterms.h"
#include "server/stations/stationglance.h"

#include <QSqlDatabase>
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
};

// Reads the attention of station rows: the global ENDING_SOON_MINUTES and the charge terms
// once, then each row.
class StationAttentionReader
{
public:
    explicit StationAttentionReader(const ServerContext &context);

    StationAttention of(const PcRow &row) const;
    double endingSoonMinutes() const { return m_endingSoonMinutes; }

private:
    Money owedBy(const QString &pcNo) const;

    const ServerContext &m_context;
    double m_endingSoonMinutes = DEFAULT_ENDING_SOON_MINUTES;
    ChargeTerms m_terms;
};

} // namespace kuv
