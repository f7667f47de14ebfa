#pragma once

namespace kuv {

// What the making of a report tells on its way, and asks back: how far it has come, and
// whether it is to stop. Called on the thread that makes the report.
class ReportProgress
{
public:
    virtual ~ReportProgress() = default;
    virtual bool cancelled() const = 0;
    // `done` of `total` steps (rows read, pages drawn); `total` is 0 while it is not known.
    virtual void advanced(int done, int total) = 0;
};

// The reason a report that was stopped gives.
inline constexpr const char *REPORT_CANCELLED = "the report was cancelled";

} // namespace kuv
