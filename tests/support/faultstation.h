#pragma once

#include "support/programprocess.h"
#include "support/stationjournal.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

// One station program with its folder and key, started again on the same folder after a
// kill as its service would.
class FaultStation
{
public:
    FaultStation(QString pcNo, QHostAddress address, QString keyFile)
        : pcNo(std::move(pcNo)), address(std::move(address)), m_keyFile(std::move(keyFile))
    {
        EXPECT_TRUE(m_home.isValid());
    }

    // Starts the program, its environment added to; true once it reads the café key.
    bool start(const QProcessEnvironment &extra = {})
    {
        QProcessEnvironment env = extra;
        env.insert(QStringLiteral("KUV_REGISTRY"), m_home.filePath(QStringLiteral("registry.reg")));
        m_program = std::make_unique<ProgramProcess>(
            QStringLiteral("client/client"),
            QStringList{QStringLiteral("--dry-run"), QStringLiteral("--bind"), address.toString(),
                        QStringLiteral("--home"), m_home.path(), QStringLiteral("--server"),
                        QStringLiteral("127.0.0.1"), QStringLiteral("--key-file"), m_keyFile},
            env);
        return m_program->waitForStderr(
            QStringLiteral("commands and replies are taken only signed with the café key"));
    }

    void kill()
    {
        m_program->sendSignal(SIGKILL);
        m_program->waitForExit();
    }

    void script(const QStringList &lines) { m_program->writeInput((lines.join(u'\n') + u'\n').toUtf8()); }

    bool says(const QString &text, int timeoutMs = ProgramProcess::DEFAULT_WAIT_MS)
    {
        return m_program->waitForStderr(text, timeoutMs);
    }
    QString journal() const { return m_program ? m_program->standardError() : QString(); }
    bool running() const { return m_program && m_program->isRunning(); }
    bool showsInUse() const { return running() && journalShowsInUse(journal()); }
    // Where the journal stands now; whether the station opened after it.
    qsizetype journalMark() const { return journal().size(); }
    bool openedSince(qsizetype mark) const { return journalOpens(journal().mid(mark)); }

    const QString pcNo;
    const QHostAddress address;

private:
    QString m_keyFile;
    QTemporaryDir m_home;
    std::unique_ptr<ProgramProcess> m_program;
};
