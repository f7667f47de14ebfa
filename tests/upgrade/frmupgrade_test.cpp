// The upgrade window, off screen: its texts, and the button that runs the upgrade and
// tells how it went before the program ends.

#include "support/manualclock.h"
#include "server/core/db/sqldialect.h"
#include "upgrade/cafeupgrade.h"
#include "upgrade/window/frmupgrade.h"

#include "support/oldcafe.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kuv;
using namespace kuvupgrade;

namespace {

const QDateTime UPGRADE_TIME(QDate(2024, 1, 2), QTime(3, 4, 5));

// Gives each test an old café database with an upgrade session already open on it, ready to be
// handed to a window.
class UpgradeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no window is built on a
        // session that is not open.
        ASSERT_TRUE(m_upgrade.open(m_cafe.databasePath(), &error)) << error.toStdString();
    }

    void TearDown() override
    {
        // resultMessage() searches all top-level widgets of the program, so a box left over from
        // one test could be taken for the next one's result. The list is a copy, which allows
        // deleting while going through it.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMessageBox *>(widget))
                delete widget;
        }
    }

    // The message the window shows after the upgrade, once it is there.
    static QMessageBox *resultMessage()
    {
        QMessageBox *shown = nullptr;
        // Repeated by qWaitFor until it returns true. The object name keeps other message boxes
        // out, and asking for visibility skips a box that exists but is not shown yet.
        const auto find = [&shown] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->objectName() == QLatin1String("msgUpgradeResult")
                    && box->isVisible())
                    shown = box;
            }
            return shown != nullptr;
        };
        // qWaitFor handles events while it waits, so the window can do its work. After five
        // seconds the result is null, which callers must check before using it.
        return QTest::qWaitFor(find, 5000) ? shown : nullptr;
    }

    OldCafe m_cafe{OldCafe::Layout::Oldest};
    // Declared before m_upgrade, which is built from it. Members are destroyed in reverse order,
    // so the session ends before its clock and the café go.
    ManualClock m_clock{UPGRADE_TIME};
    CafeUpgrade m_upgrade{m_clock};
};

TEST_F(UpgradeWindow, ShowsCaptionTitleDateAndButton)
{
    const frmUpgrade window(m_upgrade, QStringLiteral("1.0.15"));
    // Two spaces separate the caption from the version.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("KUV Database Upgrade  1.0.15"));
    const struct {
        const char *name;
        QString text;
    } labels[] = {{"lblTitle", QStringLiteral("Kuvalon")},
                  {"lblDated", QStringLiteral("Dated : 11/10/2001 01:17:00 AM")}};
    for (const auto &label : labels) {
        const auto *shown = window.findChild<QLabel *>(QLatin1String(label.name));
        // Fatal, because the next line reads through the pointer.
        ASSERT_NE(shown, nullptr) << label.name;
        EXPECT_EQ(shown->text(), label.text) << label.name;
    }
    const auto *button = window.findChild<QPushButton *>(QStringLiteral("cmdRunUpgrade"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Run Upgrade Code"));
}

TEST_F(UpgradeWindow, ButtonRunsTheUpgradeAndClosingTheMessageEndsTheProgram)
{
    frmUpgrade window(m_upgrade, QStringLiteral("1.0.15"));
    window.show();
    // The spy must exist before the click, or a signal sent early would be missed.
    QSignalSpy finished(&window, &frmUpgrade::finished);
    auto *button = window.findChild<QPushButton *>(QStringLiteral("cmdRunUpgrade"));
    ASSERT_NE(button, nullptr);
    // This call returns while the message is still open, which requires the window to show it
    // without blocking; otherwise the checks below could not run.
    QTest::mouseClick(button, Qt::LeftButton);

    QMessageBox *message = resultMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("KUV DATABASE Upgrade DONE"));
    EXPECT_EQ(message->standardButtons(), QMessageBox::Ok);
    EXPECT_FALSE(window.isEnabled());
    EXPECT_FALSE(button->isEnabled());
    // No override cursor may remain once the result is shown, or a busy pointer would stay on
    // while the user reads it.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(columnExists(m_cafe.db(), QStringLiteral("PC"), QStringLiteral("PCID")));
    // The upgrade is complete here, but the end is signalled only after the message has been
    // closed.
    EXPECT_TRUE(finished.isEmpty());

    QTest::mouseClick(message->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished.size() == 1; }, 5000));
    // The argument of finished is the exit code: 0 here, and 1 in the test of a failed step.
    EXPECT_EQ(finished.first().first().toInt(), 0);
}

TEST_F(UpgradeWindow, FailedStepIsShownAndEndsTheProgramWithAFailure)
{
    // Makes any change to a row of ACCOUNTING fail, and so the step that fills MEMBERFLAG.
    m_cafe.run(QStringLiteral("CREATE TRIGGER NO_USAGE_CHANGE BEFORE UPDATE ON ACCOUNTING BEGIN "
                              "SELECT RAISE(ABORT, 'usage records are read-only'); END"));
    // An SQLite trigger runs once for each row touched, so without a row the update would succeed
    // and nothing would fail.
    m_cafe.run(QStringLiteral("INSERT INTO ACCOUNTING (PCNO, MEMBER) VALUES ('PC1', 'jdoe')"));
    frmUpgrade window(m_upgrade, QStringLiteral("1.0.15"));
    window.show();
    QSignalSpy finished(&window, &frmUpgrade::finished);
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("cmdRunUpgrade")),
                      Qt::LeftButton);

    QMessageBox *message = resultMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().startsWith(
        QStringLiteral("Step 5 (ACCOUNTING.MEMBERFLAG from MEMBER) failed")))
        << message->text().toStdString();
    EXPECT_EQ(message->icon(), QMessageBox::Critical);
    // The column is absent afterwards, so this failure ended the upgrade rather than being passed
    // over.
    EXPECT_FALSE(columnExists(m_cafe.db(), QStringLiteral("PC"), QStringLiteral("RATEPERHOUR")));

    QTest::mouseClick(message->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished.size() == 1; }, 5000));
    EXPECT_EQ(finished.first().first().toInt(), 1);
}

} // namespace
