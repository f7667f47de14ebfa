// The window "Message from the counter" on the offscreen screen: stacked messages of several
// lines each keep every line in sight, and the stack never runs off the screen.

#include "client/countermessageswindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace kuvclient;

using namespace Qt::StringLiterals;

namespace {

// Each label shown shows its text whole: as tall as its text needs at its width, and inside
// the window.
void expectNothingClipped(const CounterMessagesWindow &window)
{
    ASSERT_TRUE(window.isVisible());
    const QRect inside = window.rect();
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        // A message that gave way is hidden until it is deleted.
        if (!label->isVisible())
            continue;
        SCOPED_TRACE(label->text().toStdString());
        const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width())
                                                      : label->sizeHint().height();
        EXPECT_GE(label->height(), needed);
        EXPECT_TRUE(inside.contains(QRect(label->mapTo(&window, QPoint(0, 0)), label->size())));
    }
    for (const QPushButton *ok : window.findChildren<QPushButton *>(u"cmdMessageOk"_s)) {
        if (ok->isVisible())
            EXPECT_TRUE(inside.contains(QRect(ok->mapTo(&window, QPoint(0, 0)), ok->size())));
    }
}

QList<QFrame *> shownMessages(const CounterMessagesWindow &window)
{
    QList<QFrame *> shown;
    for (QFrame *message : window.findChildren<QFrame *>(u"counterMessage"_s)) {
        if (message->isVisible())
            shown += message;
    }
    return shown;
}

TEST(CounterMessagesWindow, StackedMessagesOfSeveralLinesAreShownWhole)
{
    const struct {
        const char *name;
        QStringList texts;
    } cases[] = {
        {"two lines each", {u"Your friend is waiting\nat the counter"_s, u"Free coffee\nuntil 5 pm"_s}},
        {"a wrapped line under line breaks",
         {u"Line one\nLine two\nLine three"_s,
          u"A message long enough to be wrapped over more than one line of the window, twice "
          "over, since the window is narrow\nand a last line"_s}},
        {"three", {u"One\nTwo"_s, u"Three\nFour"_s, u"Five\nSix"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CounterMessagesWindow window;
        for (const QString &text : c.texts) {
            window.addMessage(u"maria"_s, u"6:05 PM"_s, text);
            QApplication::processEvents();
            expectNothingClipped(window);
        }
        EXPECT_EQ(window.messageCount(), c.texts.size());

        // The window shrinks to what is left as the first OK is pressed.
        const int stackHeight = window.height();
        QPushButton *ok = window.findChild<QPushButton *>(u"cmdMessageOk"_s);
        ASSERT_NE(ok, nullptr);
        ok->click();
        QApplication::processEvents();
        EXPECT_LT(window.height(), stackHeight);
        expectNothingClipped(window);
    }
}

TEST(CounterMessagesWindow, OlderMessagesGiveWayRatherThanRunOffTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QString longText = QString(u"A long message from the counter. "_s).repeated(14);
    CounterMessagesWindow window;
    for (int i = 1; i <= CounterMessagesWindow::MAX_SHOWN; ++i) {
        window.addMessage(u"maria"_s, u"6:0%1 PM"_s.arg(i), u"%1: "_s.arg(i) + longText);
        QApplication::processEvents();
        EXPECT_TRUE(screen.contains(window.frameGeometry())) << i;
        expectNothingClipped(window);
    }
    // The newest is always there.
    const QList<QFrame *> shown = shownMessages(window);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LT(shown.size(), CounterMessagesWindow::MAX_SHOWN);
    const QLabel *last = shown.last()->findChild<QLabel *>(u"lblMessageText"_s);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->text().startsWith(u"%1: "_s.arg(CounterMessagesWindow::MAX_SHOWN)));
}

} // namespace
