// A report's page as a picture for the web: the printed page at 96 dpi, across for a wide
// report, with ink on it, and the report's count of pages; a page past the end is refused.

#include "server/reports/reportimage.h"
#include "server/reports/reportmaking.h"
#include "server/reports/reportrequest.h"
#include "support/incomefixture.h"
#include "support/tempcafe.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace kuv;

namespace {

const QLocale US(QLocale::English, QLocale::UnitedStates);

// Pixels darker than mid grey: the report's text and rules.
int inkOf(const QImage &image)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return ink;
}

class ReportImageTest : public testing::Test
{
protected:
    std::optional<ReportContent> daily(int index)
    {
        income::fill(m_cafe.db());
        const auto request = reportRequest(ReportPeriod::Daily, index, PaidFilter::All, QDate(2026, 7, 15), US);
        EXPECT_TRUE(request);
        QString error;
        auto report = request ? readReportContent(m_cafe.db(), *request, &error) : std::nullopt;
        EXPECT_TRUE(report) << error.toStdString();
        return report;
    }

    TempCafe m_cafe;
};

TEST_F(ReportImageTest, AWideReportsFirstPageIsAnA4PictureAcrossWithTheReportOnIt)
{
    const auto report = daily(0); // seven columns: printed across
    ASSERT_TRUE(report);
    QString error;
    const auto page = drawReportPage(*report, 0, &error);
    ASSERT_TRUE(page) << error.toStdString();
    EXPECT_EQ(page->pageCount, 1);
    QImage image;
    ASSERT_TRUE(image.loadFromData(page->png, "PNG"));
    // A4 at 96 dpi: 297 x 210 mm.
    EXPECT_NEAR(image.width(), 1123, 1);
    EXPECT_NEAR(image.height(), 794, 1);
    EXPECT_GT(inkOf(image), 500);
    // The margins stay white, as on paper.
    EXPECT_EQ(inkOf(image.copy(0, 0, image.width(), 40)), 0);
}

TEST_F(ReportImageTest, APagePastTheEndIsRefused)
{
    const auto report = daily(0);
    ASSERT_TRUE(report);
    QString error;
    EXPECT_FALSE(drawReportPage(*report, 1, &error));
    EXPECT_EQ(error, QStringLiteral("the report has no page 2"));
    EXPECT_FALSE(drawReportPage(*report, -1, &error));
}

} // namespace
