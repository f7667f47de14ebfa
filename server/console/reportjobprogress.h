#pragma once

#include <QString>

class QWidget;

namespace kuv {

class ReportJob;

// Shows a report job's progress in a dialog, once the job has run for a moment: `what`
// ("Reading the report...") with the rows read or the pages drawn so far, and a Cancel
// button that cancels the job. The dialog goes when the job ends or goes.
void showReportJobProgress(ReportJob &job, const QString &caption, const QString &what, QWidget *parent);

} // namespace kuv
