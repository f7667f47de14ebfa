#include "server/reports/reportpdf.h"

#include "server/reports/reportprinting.h"

#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace kuv {

namespace {

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

bool writeReportPdf(const QTextDocument &document, QPageLayout::Orientation orientation,
                    const QString &path, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(reportPageLayout(orientation));
        writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
        writer.setCreator(QStringLiteral("KUV"));
        if (!printReport(document, &writer))
            return fail(error, QStringLiteral("the PDF could not be drawn"));
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

} // namespace kuv
