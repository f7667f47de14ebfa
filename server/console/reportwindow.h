#pragma once

#include "server/reports/reportcontent.h"

#include <QPrinter>
#include <QWidget>

#include <functional>
#include <memory>

namespace kuv {

class Prompter;
class ReportProgress;
class ReportJob;
class ReportPageView;

// The window of one report layout: the report's pages, one at a time, with Print and Save as
// PDF. One window per layout; showing another report in it replaces the one shown. Printing
// and saving lay the pages out on a report worker, with their progress and a Cancel button,
// so the console (and the café core under it) carries on meanwhile.
class ReportWindow : public QWidget
{
    Q_OBJECT
public:
    // `layoutName` becomes the window's objectName ("frmPrtDay", ...).
    ReportWindow(const QString &layoutName, Prompter &prompter, QWidget *parent = nullptr);
    ~ReportWindow() override;

    // Shows the report under `caption` and brings the window forward.
    void showReport(const QString &caption, std::shared_ptr<const ReportContent> report);

    const ReportContent *report() const { return m_report.get(); }
    ReportPageView *pageView() const { return m_view; }
    // What the report shown says, line by line.
    QString text() const;

    // Writes the report shown to a PDF file; tells the administrator when that fails.
    void savePdf(const QString &path);
    // A print or a save is being carried out.
    bool isBusy() const { return m_job != nullptr; }

private:
    void print();
    void askAndSavePdf();
    // Runs `output` on a report worker; `failure` begins what the administrator is told when
    // it fails, under `title`.
    void runOutput(const QString &title, const QString &what, const QString &failure,
                   std::function<QString(const ReportContent &report, ReportProgress &progress)> output);

    Prompter &m_prompter;
    QPrinter m_printer;
    ReportPageView *m_view = nullptr;
    std::shared_ptr<const ReportContent> m_report;
    ReportJob *m_job = nullptr;
};

} // namespace kuv
