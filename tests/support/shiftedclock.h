#pragma once

// The clock of one program run by a test set off from the machine's by a number of seconds,
// with libfaketime (Debian package faketime) preloaded into that program only: the machine's
// clock is never touched. The offset can be changed while the program runs; the monotonic
// clock, which the program's timers follow, is left alone, so a change holds up no timer.

#include "support/fakeclock.h"

#include <QProcessEnvironment>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

class ShiftedClock
{
public:
    static bool available() { return FakeClock::available(); }

    explicit ShiftedClock(qint64 offsetSeconds) { shiftBy(offsetSeconds); }

    // What the program is started with.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("LD_PRELOAD"), FakeClock::LIBRARY);
        env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), path());
        env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
        env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        return env;
    }

    // From now on the program's clock is `seconds` ahead of the machine's (behind when
    // negative). The file is replaced whole, so the program never reads half of it.
    bool shiftBy(qint64 seconds)
    {
        QSaveFile file(path());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write((seconds < 0 ? "" : "+") + QByteArray::number(seconds) + "s\n");
        return file.commit();
    }

private:
    QString path() const { return m_dir.filePath(QStringLiteral("faketime.rc")); }

    QTemporaryDir m_dir;
};
