#include <QApplication>
#include <gtest/gtest.h>

// Tests run inside a QApplication (offscreen) so that widgets, timers and sockets work
// exactly as they do in the programs.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
