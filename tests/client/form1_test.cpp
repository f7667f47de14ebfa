#include "client/form1.h"
#include "support/recordingshell.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

using LoginControls = StationActions::LoginControls;

// A GIF of two one-pixel frames, a tenth of a second each.
const QByteArray TWO_FRAME_GIF = QByteArray::fromHex(
    "474946383961" "01000100" "800000" "000000ffffff"
    "21f90400" "0a000000" "2c0000000001000100000202440100"
    "21f90400" "0a000000" "2c0000000001000100000202440100"
    "3b");

// The controls that setLoginControls hides and shows together. The order here has no meaning,
// because the test sorts a copy before it compares.
const QStringList LOGIN_CONTROLS{u"cmdLogin"_s,    u"cmdShutdown"_s, u"cmdRestart"_s, u"txtUsername"_s,
                                 u"txtServerIp"_s, u"txtPassword"_s, u"Label1"_s,     u"Label6"_s,
                                 u"Label8"_s,      u"Label9"_s};

// The form is built from the shell, so the shell has to stay declared above it: members are built
// in order of declaration and destroyed in reverse, and the shell outlives the form.
class Form1Test : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // Finds a control at any depth below the form. T may be a base of the real class, so
    // control<QWidget> finds a button or a box alike, and control<QFrame> would accept a QLabel,
    // which derives from QFrame. A wrong name or class is recorded as a failure and gives null.
    template<typename T>
    T *control(const QString &name)
    {
        T *found = form.findChild<T *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    // Puts the bytes into the test's temporary folder and returns the path. The QFile closes as it
    // goes out of scope, so the contents are on disk before the caller hands the path to the form.
    QString file(const QString &name, const QByteArray &contents)
    {
        const QString path = m_folder.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
        return path;
    }

    QTemporaryDir m_folder;
    RecordingShell shell;
    Form1 form{shell};
};

// One control's object name and the text it must carry before any logic has touched the form.
struct Caption
{
    const char *name;
    const char *text;
};

class Form1Caption : public Form1Test, public ::testing::WithParamInterface<Caption>
{
};

TEST_P(Form1Caption, HasItsDesignText)
{
    const QString name = QString::fromUtf8(GetParam().name);
    const QString text = QString::fromUtf8(GetParam().text);
    // A caption may sit on a label or a button, so both classes are tried. A name that matches
    // neither fails, so a renamed control can't pass unnoticed.
    if (auto *label = form.findChild<QLabel *>(name))
        EXPECT_EQ(label->text(), text);
    else if (auto *button = form.findChild<QPushButton *>(name))
        EXPECT_EQ(button->text(), text);
    else
        ADD_FAILURE() << "no label or button " << GetParam().name;
}

// The rows with an empty text are labels that stay blank until a setter fills them: setWarning
// fills Label10, for instance, and setMinutesSet fills Label4.
INSTANTIATE_TEST_SUITE_P(
    Controls, Form1Caption,
    ::testing::Values(Caption{"lblSoftwareName", "Kuvalon Version"}, Caption{"Label10", ""},
                      Caption{"Label1", "Client IP :"}, Caption{"lblLocalHost", ""},
                      Caption{"Label9", "Server IP :"}, Caption{"Label6", "Member Userame :"},
                      Caption{"Label8", "Member Password :"}, Caption{"cmdLogin", "Login"},
                      Caption{"lblRequest", "Request Minutes :"}, Caption{"cmdRequest", "Send Request"},
                      Caption{"Label5", "Minutes Set :"}, Caption{"Label4", ""},
                      Caption{"Label3", "Minutes Used :"}, Caption{"lblMinutesPass", ""},
                      Caption{"Label2", "Last Login Time :"}, Caption{"lblTimeStarted", ""},
                      Caption{"cmdRestart", "Restart"}, Caption{"cmdShutdown", "Shutdown"}));

// Looking a control up is itself the check here, since control() records a failure when the name
// or the class is wrong. The returned pointers are dropped.
TEST_F(Form1Test, HasEveryOtherControlOfTheLockScreen)
{
    for (const QString &name : {u"txtServerIp"_s, u"txtUsername"_s, u"txtPassword"_s, u"txtRequest"_s})
        control<QLineEdit>(name);
    // The animation's place is a plain QLabel, because a label can play a QMovie.
    for (const QString &name : {u"Image1"_s, u"ShockwaveFlash1"_s})
        control<QLabel>(name);
    for (const QString &name : {u"Shape1"_s, u"LineT"_s, u"LineB"_s, u"LineL"_s, u"LineR"_s})
        control<QFrame>(name);
    EXPECT_EQ(control<QLineEdit>(u"txtPassword"_s)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.objectName(), u"Form1"_s);
}

TEST_F(Form1Test, TitleLabelsAreTimesNewRomanTheRestArial)
{
    // The form is not shown in this test, and Qt applies style sheet fonts when a widget is
    // polished, normally at its first show. Without polishing by hand, font() could still give the
    // default family.
    form.ensurePolished();
    for (const QString &name : {u"lblSoftwareName"_s, u"Label10"_s}) {
        QLabel *label = control<QLabel>(name);
        label->ensurePolished();
        EXPECT_EQ(label->font().family(), u"Times New Roman"_s) << name.toStdString();
    }
    for (const QString &name : {u"Label1"_s, u"lblRequest"_s, u"Label4"_s}) {
        QLabel *label = control<QLabel>(name);
        label->ensurePolished();
        EXPECT_EQ(label->font().family(), u"Arial"_s) << name.toStdString();
    }
}

// Finds the hidden controls by difference: it notes which widgets are visible, hides the login
// controls, and collects those that disappeared. One control too many fails as surely as one too
// few.
TEST_F(Form1Test, LoginControlsAreExactlyTheTen)
{
    // A child of a hidden window reports itself as not visible, so the form must be on screen
    // before visibility can tell the controls apart.
    form.showWindow(LockScreenView::WindowStyle::CoverScreen);
    form.setLoginControls(LoginControls::Shown);
    QStringList visibleBefore;
    for (QWidget *w : form.findChildren<QWidget *>()) {
        if (w->isVisible())
            visibleBefore += w->objectName();
    }
    form.setLoginControls(LoginControls::Hidden);
    QStringList hidden;
    for (QWidget *w : form.findChildren<QWidget *>()) {
        // A widget that was already invisible, such as an animation label with nothing to play,
        // must not count as hidden by this call.
        if (visibleBefore.contains(w->objectName()) && !w->isVisible())
            hidden += w->objectName();
    }
    hidden.sort();
    QStringList expected = LOGIN_CONTROLS;
    expected.sort();
    EXPECT_EQ(hidden, expected);

    // Showing again has to bring each one back, so that hiding is fully undone.
    form.setLoginControls(LoginControls::Shown);
    for (const QString &name : LOGIN_CONTROLS)
        EXPECT_TRUE(control<QWidget>(name)->isVisible()) << name.toStdString();
}

TEST_F(Form1Test, TrayMenuOffersMemberLogout)
{
    auto *tray = form.findChild<QSystemTrayIcon *>(u"Picture1"_s);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->toolTip(), u"ZOP Client "_s);
    QMenu *menu = tray->contextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), u"mnuFileMenu"_s);
    EXPECT_EQ(menu->title(), u"File"_s);

    const QList<QAction *> items = menu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->objectName(), u"mnuS1"_s);
    EXPECT_TRUE(items[0]->isSeparator());
    EXPECT_EQ(items[1]->objectName(), u"mnuLogout"_s);
    EXPECT_EQ(items[1]->text(), u"Member Logout"_s);
    EXPECT_EQ(items[2]->objectName(), u"mnuS2"_s);
    EXPECT_TRUE(items[2]->isSeparator());

    // A member's usage.
    form.setMemberLogoutOffered(true);
    EXPECT_TRUE(items[1]->isVisible());
    QSignalSpy logout(&form, &Form1::memberLogoutTriggered);
    items[1]->trigger();
    EXPECT_EQ(logout.count(), 1);

    form.addTrayIcon();
    EXPECT_TRUE(tray->isVisible());
    form.removeTrayIcon();
    EXPECT_FALSE(tray->isVisible());
}

TEST_F(Form1Test, WithoutANotificationAreaACornerButtonOffersMemberLogout)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    QSignalSpy logout(&form, &Form1::memberLogoutTriggered);
    form.setMemberLogoutOffered(true);
    form.addTrayIcon();
    auto *corner = form.findChild<QWidget *>(u"logoutCorner"_s);
    ASSERT_NE(corner, nullptr);
    EXPECT_TRUE(corner->isVisible());
    auto *button = corner->findChild<QPushButton *>(u"logoutCornerButton"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), u"Member Logout"_s);
    button->click();
    EXPECT_EQ(logout.count(), 1);
    form.removeTrayIcon();
    EXPECT_FALSE(corner->isVisible());
}

// A walk-in's usage has no member to log out: neither the tray menu nor the corner button
// offers it, in whichever order the usage and the tray icon come.
TEST_F(Form1Test, AWalkInIsOfferedNoMemberLogout)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    auto *logoutItem = form.findChild<QAction *>(u"mnuLogout"_s);
    ASSERT_NE(logoutItem, nullptr);
    QSignalSpy logout(&form, &Form1::memberLogoutTriggered);
    const auto cornerShown = [&] {
        auto *corner = form.findChild<QWidget *>(u"logoutCorner"_s);
        return corner && corner->isVisible();
    };
    const auto expectOffered = [&](bool offered) {
        EXPECT_EQ(logoutItem->isVisible(), offered);
        EXPECT_EQ(logoutItem->isEnabled(), offered);
        EXPECT_EQ(cornerShown(), offered);
        const qsizetype before = logout.count();
        logoutItem->trigger();
        EXPECT_EQ(logout.count() - before, offered ? 1 : 0);
    };

    // A walk-in's usage: the tray icon comes, no logout with it.
    form.addTrayIcon();
    expectOffered(false);
    // A member's (RESUME with WHO, or a member login).
    form.setMemberLogoutOffered(true);
    expectOffered(true);
    // The next usage, a walk-in's again, while the tray icon stays.
    form.setMemberLogoutOffered(false);
    expectOffered(false);
    form.removeTrayIcon();
    form.setMemberLogoutOffered(true);
    EXPECT_FALSE(cornerShown());
}

// The four spies are set up before the first click, so a button wired to another button's signal
// would upset two counts. Shutdown is clicked twice to show that each click is reported.
TEST_F(Form1Test, ButtonsReportTheirClicks)
{
    QSignalSpy login(&form, &Form1::loginClicked);
    QSignalSpy request(&form, &Form1::requestClicked);
    QSignalSpy restart(&form, &Form1::restartClicked);
    QSignalSpy shutdown(&form, &Form1::shutdownClicked);
    control<QPushButton>(u"cmdLogin"_s)->click();
    control<QPushButton>(u"cmdRequest"_s)->click();
    control<QPushButton>(u"cmdRestart"_s)->click();
    control<QPushButton>(u"cmdShutdown"_s)->click();
    control<QPushButton>(u"cmdShutdown"_s)->click();
    EXPECT_EQ(login.count(), 1);
    EXPECT_EQ(request.count(), 1);
    EXPECT_EQ(restart.count(), 1);
    EXPECT_EQ(shutdown.count(), 2);
}

TEST_F(Form1Test, BackgroundIsAPictureFileOrAnError)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString good = m_folder.filePath(u"bg.jpg"_s);
    ASSERT_TRUE(picture.save(good, "JPG"));
    EXPECT_TRUE(form.loadBackground(good));
    // The label keeps the picture at its own 64 by 48 pixels and stretches it when painting, which
    // is why the size is unchanged while scaled contents are on.
    EXPECT_EQ(control<QLabel>(u"Image1"_s)->pixmap().size(), QSize(64, 48));
    EXPECT_TRUE(control<QLabel>(u"Image1"_s)->hasScaledContents());

    // The file exists and has the right ending, so it is the contents that make loading fail.
    EXPECT_FALSE(form.loadBackground(file(u"broken.jpg"_s, "not a picture")));
}

TEST_F(Form1Test, AnimationPlaysWhenQtCanReadItAndIsAbsentOtherwise)
{
    QLabel *flash = control<QLabel>(u"ShockwaveFlash1"_s);
    form.resize(1024, 768);
    // Shown first, because the animation label could not report itself visible inside a hidden
    // form.
    form.show();
    // The space after \x09 ends the hex escape. With no movie readable from the file, the label
    // must stay hidden and hold no movie at all.
    form.playAnimation(file(u"flash.swf"_s, "FWS\x09 this is a Flash movie"));
    EXPECT_FALSE(flash->isVisible());
    EXPECT_EQ(flash->movie(), nullptr);

    // The same .swf ending now holds a GIF. QMovie goes by the contents, so it plays, and both
    // frames are counted.
    form.playAnimation(file(u"animated.swf"_s, TWO_FRAME_GIF));
    EXPECT_TRUE(flash->isVisible());
    ASSERT_NE(flash->movie(), nullptr);
    EXPECT_EQ(flash->movie()->state(), QMovie::Running);
    EXPECT_EQ(flash->movie()->frameCount(), 2);
}

TEST_F(Form1Test, AnimationTakesTheLowerHalfAndTheLoginFrameKeepsToTheRightEdge)
{
    QLabel *flash = control<QLabel>(u"ShockwaveFlash1"_s);
    QFrame *frame = control<QFrame>(u"Shape1"_s);
    QPushButton *login = control<QPushButton>(u"cmdLogin"_s);
    QPushButton *restart = control<QPushButton>(u"cmdRestart"_s);
    QPushButton *shutdown = control<QPushButton>(u"cmdShutdown"_s);
    // Negative means no distance measured yet: the first size has nothing to compare with and only
    // sets the value for the second.
    int rightDistance = -1;
    for (const QSize size : {QSize(1024, 768), QSize(1280, 1024)}) {
        form.resize(size);
        // Qt holds back the resize event of a window that is not shown yet, so the form must be
        // shown before geometry set on resizing can be read. At 1024 by 768 the animation is
        // expected at (6, 384) with 1004 by 364 pixels, at 1280 by 1024 at (6, 512) with 1260 by
        // 492.
        form.show();
        // 300 and 100 twips at 15 twips to the pixel.
        EXPECT_EQ(flash->geometry(), QRect(6, size.height() / 2, size.width() - 20,
                                           size.height() - size.height() / 2 - 20));
        // QRect::right() is x + width - 1, so this is one more than the gap seen on screen. That
        // does no harm, as the two distances are only compared with each other.
        const int distance = size.width() - frame->geometry().right();
        if (rightDistance >= 0) {
            EXPECT_EQ(distance, rightDistance);
        }
        rightDistance = distance;
        // The three buttons side by side in one row inside the frame.
        EXPECT_EQ(login->y(), restart->y());
        EXPECT_EQ(restart->y(), shutdown->y());
        EXPECT_LT(login->geometry().right(), restart->x());
        EXPECT_LT(restart->geometry().right(), shutdown->x());
        // Geometry is relative to a widget's parent, so this comparison needs the frame and the
        // buttons to share one.
        EXPECT_TRUE(frame->geometry().contains(shutdown->geometry()));
    }
}

TEST_F(Form1Test, ShowingAndHidingCoverAndReleaseTheScreen)
{
    form.showWindow(LockScreenView::WindowStyle::CoverScreen);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(shell.covered);
    form.hideWindow();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(shell.covered);
    // Visibility alone would not show a repeated call, so the calls are counted as well: one cover
    // and one release for one showing and one hiding.
    EXPECT_EQ(shell.calls.filter(u"coverScreen"_s).size(), 1);
    EXPECT_EQ(shell.calls.filter(u"releaseScreen"_s).size(), 1);
}

// Open mode keeps the frame and leaves the shell alone, but the window still stays above the
// others.
TEST_F(Form1Test, OpenModeIsAnOrdinaryTopmostWindow)
{
    form.showWindow(LockScreenView::WindowStyle::Ordinary);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(shell.covered);
}

TEST_F(Form1Test, TheWindowCannotBeClosed)
{
    form.showWindow(LockScreenView::WindowStyle::CoverScreen);
    // close() returns false when the window refuses the close event, and the window must still be
    // on screen afterwards.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
}

TEST_F(Form1Test, LabelsAndBoxesShowWhatTheLogicSets)
{
    form.setVersionLine(u"Kuvalon Version 1 Build217"_s);
    form.setWarning(u"WARNING!! System date has been changed pls call Administrator"_s);
    form.setLocalAddress(u"10.0.0.7"_s);
    form.setServerAddress(u"10.0.0.1"_s);
    form.setRequestLabel(u"Request Minutes :"_s);
    form.setRequestEnabled(false);
    form.setMinutesSet(u"30"_s);
    form.setMinutesUsed(u"12"_s);
    form.setTimeStarted(u"12/13/2026 1:05:09 PM"_s);
    // The box is filled as if a member had typed, so the clearing that follows has something to
    // remove.
    control<QLineEdit>(u"txtUsername"_s)->setText(u"maria"_s);
    form.clearMemberUserName();

    EXPECT_EQ(control<QLabel>(u"lblSoftwareName"_s)->text(), u"Kuvalon Version 1 Build217"_s);
    EXPECT_EQ(control<QLabel>(u"Label10"_s)->text(),
              u"WARNING!! System date has been changed pls call Administrator"_s);
    EXPECT_EQ(control<QLabel>(u"lblLocalHost"_s)->text(), u"10.0.0.7"_s);
    EXPECT_EQ(form.serverAddressText(), u"10.0.0.1"_s);
    EXPECT_FALSE(control<QPushButton>(u"cmdRequest"_s)->isEnabled());
    EXPECT_EQ(control<QLabel>(u"Label4"_s)->text(), u"30"_s);
    EXPECT_EQ(control<QLabel>(u"lblMinutesPass"_s)->text(), u"12"_s);
    EXPECT_EQ(control<QLabel>(u"lblTimeStarted"_s)->text(), u"12/13/2026 1:05:09 PM"_s);
    // A null QString equals an empty one, so this holds for whichever of the two the box returns.
    EXPECT_EQ(form.memberUserName(), QString());
}

} // namespace
