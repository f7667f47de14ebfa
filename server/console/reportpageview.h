#pragma once

#include "server/reports/reportcontent.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;

namespace kuv {

class ReportPages;

// A report shown one page at a time, the page drawn when it is shown: a report of thousands
// of pages costs the window one page, however long it is. The pages are those of the printed
// report (the same lines on each, the same count).
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPageView(QWidget *parent = nullptr);
    ~ReportPageView() override;

    void setReport(std::shared_ptr<const ReportContent> report);
    int pageCount() const;
    int currentPage() const { return m_page; }
    // The page picture as shown.
    const QImage &pageImage() const { return m_image; }

    void showPage(int page);
    void nextPage() { showPage(m_page + 1); }
    void previousPage() { showPage(m_page - 1); }
    void zoomIn();
    void zoomOut();
    void fitWidth();

private:
    void layOut();
    void draw();

    QScrollArea *m_scroll = nullptr;
    QLabel *m_picture = nullptr;
    QLabel *m_pageNumber = nullptr;
    std::shared_ptr<const ReportContent> m_report;
    std::unique_ptr<ReportPages> m_pages;
    QImage m_image;
    qreal m_zoom = 1.0;
    int m_page = 0;
};

} // namespace kuv
