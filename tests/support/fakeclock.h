#pragma once

// The clock of one program run by a test, moved by libfaketime (Debian package faketime)
// preloaded into that program only: the machine's clock is never touched. The program's
// clock starts at a given instant and runs on at the real pace; the test moves it on to
// later instants (never back, which would hold up the program's timers).

#include <QDateTime>
#include <QFile>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

class FakeClock
{
public:
    static inline const QString LIBRARY =
        QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");

    static bool available() { return QFile::exists(LIBRARY); }

    explicit FakeClock(const QDateTime &start) { moveTo(start); }

    // What the program is started with: its clock from the file, local time in `zone`.
    QProcessEnvironment environment(const QString &zone) const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("LD_PRELOAD"), LIBRARY);
        env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), path());
        env.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
        // Instants as seconds since the epoch: a local time in the repeated hour names two.
        env.insert(QStringLiteral("FAKETIME_FMT"), QStringLiteral("%s"));
        env.insert(QStringLiteral("TZ"), zone);
        return env;
    }

    // The program's clock jumps to `when` and runs on from there. The file is replaced
    // whole, so the program never reads half of it.
    bool moveTo(const QDateTime &when)
    {
        QSaveFile file(path());
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("@" + QByteArray::number(when.toSecsSinceEpoch()) + "\n");
        return file.commit();
    }

private:
    QString path() const { return m_dir.filePath(QStringLiteral("faketime.rc")); }

    QTemporaryDir m_dir;
};
