#pragma once

#include <QPageLayout>
#include <QPrinter>
#include <QWidget>

#include <memory>

class QPrintPreviewWidget;
class QTextDocument;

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
    void showReport(const QString &caption, std::unique_ptr<QTextDocument> document,
                    QPageLayout::Orientation orientation);

    const QTextDocument *document() const { return m_document.get(); }

    // Writes the report shown to a PDF file; tells the administrator when that fails.
    bool savePdf(const QString &path);

private:
    void print();
    void askAndSavePdf();

    Prompter &m_prompter;
    QPrinter m_printer;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QPrintPreviewWidget *m_preview = nullptr;
    std::unique_ptr<QTextDocument> m_document;
};

} // namespace kuv
