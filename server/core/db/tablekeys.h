#pragma once

namespace kuv {

// Names of the key columns the café layout adds to tables whose rows have no key of their
// own (PostgreSQL has no rowid). Nothing shown to a person reads them.

// The PC table's key: a station row is read, written and removed by it.
inline constexpr const char *PC_KEY_COLUMN = "PCID";

// The BILLOTHERS table's key: a charge is edited, deleted and marked paid by it.
inline constexpr const char *BILLOTHERS_KEY_COLUMN = "BILLOTHERSID";

} // namespace kuv
