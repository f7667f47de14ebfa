#pragma once

#include "server/reports/reportcontent.h"

#include <QPrinter>
#include <QWidget>

#include <memory>

class QPrintPreviewWidget;

namespace kuv {

class Prompter;

// The window of one report layout: a print preview of the report with Print and Save as PDF.
// One window per layout; showing another report in it replaces the one shown.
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
    // What the report shown says, line by line.
    QString text() const;

    // Writes the report shown to a PDF file; tells the administrator when that fails.
    bool savePdf(const QString &path);

private:
    void print();
    void askAndSavePdf();

    Prompter &m_prompter;
    QPrinter m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    std::shared_ptr<const ReportContent> m_report;
};

} // namespace kuv
