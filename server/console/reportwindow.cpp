/*
 * Shows one report at a time and sends it to a printer or a PDF file without holding up the event
 * loop. showReport stores the report, shared and read-only, and fits both the printer and the page
 * view to it. The print and save actions ask their questions in dialogs on the window's own
 * thread, then meet in runOutput, which wraps the page work in a ReportJob. m_job is set from then
 * until the job's finished signal and keeps a second output from starting.
 */
#include "server/console/reportwindow.h"

#include "server/console/reportjobprogress.h"
#include "server/console/reportpageview.h"
#include "server/core/prompter.h"
#include "server/reports/reportjob.h"
#include "server/reports/reportlines.h"
#include "server/reports/reportpages.h"
#include "server/reports/reportpdf.h"
#include "server/reports/reportprinting.h"

#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QToolBar>
#include <QVBoxLayout>

namespace kuv {

namespace {

const QString SAVE_TITLE = QStringLiteral("Save as PDF");
const QString PRINT_TITLE = QStringLiteral("Print");

// A file name from the window's caption, with what a file name cannot hold left out.
QString suggestedFileName(const QString &caption)
{
    // A run of other characters becomes one dash, and dashes at the end are chopped: "Daily Report
    // (Paid)" grows to "Daily-Report-Paid-" and ends as "Daily-Report-Paid.pdf".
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
    // Portrait is a starting value; showReport sets the layout again from the report's own
    // orientation.
    m_printer.setPageLayout(reportPageLayout(QPageLayout::Portrait));
    m_view = new ReportPageView(this);

    auto *tools = new QToolBar(this);
    tools->addAction(QStringLiteral("Print..."), this, &ReportWindow::print);
    tools->addAction(QStringLiteral("Save as PDF..."), this, &ReportWindow::askAndSavePdf);
    tools->addSeparator();
    tools->addAction(QStringLiteral("Previous Page"), m_view, &ReportPageView::previousPage);
    tools->addAction(QStringLiteral("Next Page"), m_view, &ReportPageView::nextPage);
    tools->addSeparator();
    tools->addAction(QStringLiteral("Fit Width"), m_view, &ReportPageView::fitWidth);
    tools->addAction(QStringLiteral("Zoom In"), m_view, &ReportPageView::zoomIn);
    tools->addAction(QStringLiteral("Zoom Out"), m_view, &ReportPageView::zoomOut);
    tools->addSeparator();
    tools->addAction(QStringLiteral("Close"), this, &QWidget::close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools);
    layout->addWidget(m_view);
    resize(900, 700);
}

ReportWindow::~ReportWindow() = default;

// The report must not be null: its definition and title are read at once. The printer's layout and
// document name are set here, so a later print starts from the orientation of the report on view.
void ReportWindow::showReport(const QString &caption, std::shared_ptr<const ReportContent> report)
{
    setWindowTitle(caption);
    m_report = std::move(report);
    m_printer.setPageLayout(reportPageLayout(pageOrientation(m_report->definition())));
    m_printer.setDocName(m_report->title);
    m_view->setReport(m_report);
    show();
    raise();
    activateWindow();
}

QString ReportWindow::text() const
{
    return m_report ? ReportLines(*m_report).text() : QString();
}

void ReportWindow::runOutput(const QString &title, const QString &what, const QString &failure,
                             std::function<QString(const ReportContent &report, ReportProgress &progress)> output)
{
    if (!m_report || m_job)
        return;
    // The lambda holds its own share of the report, so showing another one meanwhile does not free
    // what is being written. It returns the error text, empty on success.
    m_job = new ReportJob(
        [report = m_report, output = std::move(output)](const QSqlDatabase &, ReportProgress &progress) {
            return output(*report, progress);
        },
        this);
    m_job->setObjectName(title + QStringLiteral(": ") + m_report->title);
    ReportJob *job = m_job;
    connect(job, &ReportJob::finished, this, [this, job, title, failure](ReportJob::Outcome outcome, const QString &error) {
        // The job is still emitting this signal, so it is deleted later and not here. Clearing
        // m_job lets the next output start; an outcome other than Failed ends without a message.
        job->deleteLater();
        m_job = nullptr;
        if (outcome == ReportJob::Outcome::Failed)
            m_prompter.tell(failure + error, title, Prompter::Icon::Critical);
    });
    // Progress and the finished handler are attached before the start, so a job that ends quickly
    // is still noticed.
    showReportJobProgress(*job, title, what, this);
    job->start();
}

void ReportWindow::savePdf(const QString &path)
{
    runOutput(SAVE_TITLE, QStringLiteral("Saving the report..."), QStringLiteral("The report was not saved: "),
              [path](const ReportContent &report, ReportProgress &progress) {
                  QString error;
                  return writeReportPdf(report, path, &error, &progress) ? QString() : error;
              });
}

void ReportWindow::print()
{
    // Tested here as well as in runOutput, so that no print dialog opens when nothing could be
    // printed.
    if (!m_report || m_job)
        return;
    // The dialog writes the accepted choices into m_printer, the same object the job prints on.
    QPrintDialog dialog(&m_printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPrinter *printer = &m_printer;
    runOutput(PRINT_TITLE, QStringLiteral("Printing the report..."), QStringLiteral("The report was not printed: "),
              [printer](const ReportContent &report, ReportProgress &progress) {
                  QString error;
                  return printReport(report, printer, &error, &progress) ? QString() : error;
              });
}

void ReportWindow::askAndSavePdf()
{
    const QString path = QFileDialog::getSaveFileName(
        this, SAVE_TITLE, QDir::home().filePath(suggestedFileName(windowTitle())),
        QStringLiteral("PDF files (*.pdf)"));
    // A cancelled file dialog gives an empty path.
    if (!path.isEmpty())
        savePdf(path);
}

} // namespace kuv
