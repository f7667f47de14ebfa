/*
 * Writes reports to real PDF files and checks the text that pdftotext reads back from them. A
 * report goes from a request to its content, from there to a PDF and then to plain text, all
 * within renderDaily. The fixture gives an empty set of books and a temporary folder, so a test
 * has to fill the café before it renders. A step that fails is recorded as a test failure, and the
 * helpers return what text they have instead of stopping the program.
 */
#include "server/reports/reportmaking.h"
#include "server/reports/reportpdf.h"
#include "server/reports/reportrequest.h"
#include "support/incomefixture.h"
#include "support/tempcafe.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kuv;
namespace {

// Fixes the language of the dates, so that "Wednesday, July 15, 2026" does not depend on the
// machine's settings.
const QLocale US(QLocale::English, QLocale::UnitedStates);

// The text of a PDF as pdftotext reads it, blanks run together.
QString pdfText(const QString &path)
{
    QProcess pdftotext;
    // The -layout option keeps the fields of a printed row beside each other, and the final "-"
    // sends the text to standard output instead of a file.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // waitForFinished is also false when the program could not be started, so a machine without
    // pdftotext ends up here too.
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext (poppler-utils) failed: "
                      << pdftotext.readAllStandardError().toStdString();
        return {};
    }
    // Line breaks become single blanks as well, so an expected text can run across columns and
    // lines.
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
}

struct RenderedReport {
    QString title;
    QString text;
};

// Renders list entry `index` of the daily list for `day` to a PDF at `path`.
RenderedReport renderDaily(const QSqlDatabase &db, int index, PaidFilter paid, const QDate &day,
                           const QString &path)
{
    const auto request = reportRequest(ReportPeriod::Daily, index, paid, day, US);
    if (!request) {
        ADD_FAILURE() << "no report " << index;
        return {};
    }
    QString error;
    const auto report = readReportContent(db, *request, &error);
    if (!report) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    if (!writeReportPdf(*report, path, &error))
        ADD_FAILURE() << error.toStdString();
    return {request->title, pdfText(path)};
}

// A café and a folder for the PDFs.
class ReportPdfTest : public testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    RenderedReport render(int index, PaidFilter paid, const QDate &day, const QString &path = {})
    {
        // An empty path means the temporary folder, which is deleted with the fixture; a file
        // written to a given path stays.
        return renderDaily(m_cafe.db(), index, paid, day,
                           path.isEmpty() ? m_dir.filePath(QStringLiteral("report.pdf")) : path);
    }

    TempCafe m_cafe;
    QTemporaryDir m_dir;
};

TEST_F(ReportPdfTest, ThePrintedReportShowsTitleCaptionsGroupSumsAndGrandSum)
{
    income::fill(m_cafe.db());
    const RenderedReport report = render(0, PaidFilter::All, QDate(2026, 7, 15));
    const QString &text = report.text;
    EXPECT_TRUE(text.contains(QStringLiteral("ALL PC INCOME FOR THE DAY Wednesday, July 15, 2026")))
        << text.toStdString();
    for (const char *caption : {"MEMBER:", "AMOUNT:", "USED MINS:", "START:", "PAUSE MINS:",
                                "FREE MINS:", "RATE/HR:"})
        EXPECT_TRUE(text.contains(QLatin1String(caption))) << caption;
    EXPECT_TRUE(text.contains(QStringLiteral("Host Name: PC2")));
    // START and PAUSE MINS stand side by side, so this checks their order as well as their masks.
    EXPECT_TRUE(text.contains(QStringLiteral("07/15/2026 01:00 PM 12.50")));
    // The station's three amounts, 15.25 + 45.75 + 5.10. With 30.50 for PC1, nothing for PC3 and
    // 9.50 for PC9 they make the grand total of 106.10.
    EXPECT_TRUE(text.contains(QStringLiteral("Total for PC2 PHP66.10")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total for PC3 PHP0.00"))); // a station without usage
    EXPECT_TRUE(text.contains(QStringLiteral("Grand Total Php106.10")));
    EXPECT_FALSE(text.contains(QStringLiteral("21.00"))); // 15 July of last year
}

TEST_F(ReportPdfTest, CashCountSumsAmountAndCashButNotChange)
{
    income::fill(m_cafe.db());
    const RenderedReport report = render(4, PaidFilter::All, QDate(2026, 7, 15));
    EXPECT_TRUE(report.text.contains(QStringLiteral("CASH COUNT PER ADMIN FOR Wednesday, July 15, 2026")));
    EXPECT_TRUE(report.text.contains(QStringLiteral("CASH RECEiVED:")));
    // The amounts 10.50 + 45.75 give 56.25, and the cash received stands next to it. With admin's
    // 26.00 and 50.00 the grand totals are 82.25 and 170.00.
    EXPECT_TRUE(report.text.contains(QStringLiteral("Total for maria Php56.25 120.00")))
        << report.text.toStdString();
    EXPECT_TRUE(report.text.contains(QStringLiteral("Grand Total PHP82.25 170.00")));
}

// Also writes the sample report of the documentation when KUV_SAMPLE_REPORT_PDF names a file.
TEST_F(ReportPdfTest, ABusyDayRunsOverSeveralPagesWithTheCaptionsOnEachPage)
{
    income::fillBusyDay(m_cafe.db());
    // An unset variable reads as an empty string, which render takes as its own folder.
    const RenderedReport report = render(0, PaidFilter::Paid, income::BUSY_DAY,
                                         qEnvironmentVariable("KUV_SAMPLE_REPORT_PDF"));
    EXPECT_TRUE(report.text.contains(QStringLiteral("PAID PC INCOME FOR THE DAY Saturday, July 18, 2026")));
    EXPECT_GT(report.text.count(QStringLiteral("RATE/HR:")), 1); // the page header repeats
    // Every page's footer names the report and counts the pages.
    EXPECT_TRUE(report.text.contains(QStringLiteral("Saturday, July 18, 2026 Page 2 of ")));
    EXPECT_TRUE(report.text.contains(QStringLiteral("Total for PC10 PHP362.50")));
    EXPECT_TRUE(report.text.contains(QStringLiteral("Grand Total Php2,501.68")));
}

TEST(ReportPdf, AnUnwritableFileIsReported)
{
    // A report without data is enough, since the file cannot be created in a missing folder
    // whatever it would hold.
    const ReportContent report{ReportLayoutId::PrtDay, QStringLiteral("report"), {}};
    QString error;
    EXPECT_FALSE(writeReportPdf(report, QStringLiteral("/nonexistent-folder/report.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
