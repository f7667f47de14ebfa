#include "server/console/reportwindow.h"

#include "server/core/prompter.h"
#include "server/reports/reportlines.h"
#include "server/reports/reportpages.h"
#include "server/reports/reportpdf.h"
#include "server/reports/reportprinting.h"

#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kuv {

namespace {

const QString SAVE_TITLE = QStringLiteral("Save as PDF");

// A file name from the window's caption, with what a file name cannot hold left out.
QString suggestedFileName(const QString &caption)
{
    QString name;
    for (const QChar c : caption.simplified()) {
        if (c.isLetterOrNumber())
            name += c;
        else if (!name.endsWith(QLatin1Char('-')))
            name += QLatin1Char('-');
    }
    while (name.endsWith(QLatin1Char('-')))
        name.chop(1);
    return name + QStringLiteral(".pdf");
}

} // namespace

ReportWindow::ReportWindow(const QString &layoutName, Prompter &prompter, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_prompter(prompter)
    , m_printer(QPrinter::HighResolution)
{
    setObjectName(layoutName);
    m_printer.setPageLayout(reportPageLayout(QPageLayout::Portrait));

    m_preview = new QPrintPreviewWidget(&m_printer, this);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        if (m_report)
            printReport(*m_report, printer);
    });

    auto *tools = new QToolBar(this);
    tools->addAction(QStringLiteral("Print..."), this, &ReportWindow::print);
    tools->addAction(QStringLiteral("Save as PDF..."), this, &ReportWindow::askAndSavePdf);
    tools->addSeparator();
    tools->addAction(QStringLiteral("Fit Width"), m_preview, &QPrintPreviewWidget::fitToWidth);
    tools->addAction(QStringLiteral("Zoom In"), m_preview, [this] { m_preview->zoomIn(); });
    tools->addAction(QStringLiteral("Zoom Out"), m_preview, [this] { m_preview->zoomOut(); });
    tools->addSeparator();
    tools->addAction(QStringLiteral("Close"), this, &QWidget::close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(m_preview);
    resize(900, 700);
}

ReportWindow::~ReportWindow() = default;

void ReportWindow::showReport(const QString &caption, std::shared_ptr<const ReportContent> report)
{
    setWindowTitle(caption);
    m_report = std::move(report);
    m_printer.setPageLayout(reportPageLayout(pageOrientation(m_report->definition())));
    m_printer.setDocName(m_report->title);
    m_preview->updatePreview();
    show();
    raise();
    activateWindow();
}

QString ReportWindow::text() const
{
    return m_report ? ReportLines(*m_report).text() : QString();
}

bool ReportWindow::savePdf(const QString &path)
{
    if (!m_report)
        return false;
    QString error;
    if (writeReportPdf(*m_report, path, &error))
        return true;
    m_prompter.tell(QStringLiteral("The report was not saved: ") + error, SAVE_TITLE,
                    Prompter::Icon::Critical);
    return false;
}

void ReportWindow::print()
{
    if (!m_report)
        return;
    QPrintDialog dialog(&m_printer, this);
    if (dialog.exec() == QDialog::Accepted)
        printReport(*m_report, &m_printer);
    m_preview->updatePreview();
}

void ReportWindow::askAndSavePdf()
{
    const QString path = QFileDialog::getSaveFileName(
        this, SAVE_TITLE, QDir::home().filePath(suggestedFileName(windowTitle())),
        QStringLiteral("PDF files (*.pdf)"));
    if (!path.isEmpty())
        savePdf(path);
}

} // namespace kuv
