#include "server/console/reportjobprogress.h"

#include "server/reports/reportjob.h"

#include <QProgressDialog>

namespace kuv {

namespace {

constexpr int SHOWN_AFTER_MS = 400;

} // namespace

void showReportJobProgress(ReportJob &job, const QString &caption, const QString &what, QWidget *parent)
{
    auto *dialog = new QProgressDialog(what, QStringLiteral("Cancel"), 0, 0, parent);
    dialog->setObjectName(QStringLiteral("dlgReportProgress"));
    dialog->setWindowTitle(caption);
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(SHOWN_AFTER_MS);
    dialog->setValue(0);
    QObject::connect(&job, &ReportJob::progressed, dialog, [dialog, what](int done, int total) {
        if (total > 0) {
            dialog->setMaximum(total);
            dialog->setValue(done);
            dialog->setLabelText(what + QStringLiteral(" page %1 of %2").arg(done).arg(total));
        } else {
            dialog->setLabelText(what + QStringLiteral(" %1 rows").arg(done));
        }
    });
    QObject::connect(dialog, &QProgressDialog::canceled, &job, &ReportJob::cancel);
    QObject::connect(&job, &ReportJob::finished, dialog, &QObject::deleteLater);
    QObject::connect(&job, &QObject::destroyed, dialog, &QObject::deleteLater);
}

} // namespace kuv
