#pragma once

// What a benchmark's server side needs of the console, without a window, a voice or a
// prompt: a café connection, the system clock, a log nobody reads, and stations that are
// never commanded. One per thread that serves; the connection is named after the thread.

#include "common/clock.h"
#include "server/core/activitylog.h"
#include "server/core/announcer.h"
#include "server/core/db/cafeconnection.h"
#include "server/core/prompter.h"
#include "server/core/servercontext.h"
#include "server/core/statustext.h"
#include "server/core/ticktimer.h"
#include "server/stations/stationcommandsender.h"

#include <memory>

class SilentVoice : public kuv::Voice
{
public:
    void say(const QString &) override {}
};

class SilentPrompter : public kuv::Prompter
{
public:
    Answer ask(const QString &, const QString &, Icon, Buttons, Answer defaultAnswer) override
    {
        return defaultAnswer;
    }
};

class NoCommands : public kuv::StationCommandSender
{
public:
    bool SendCommand(const QString &, const QByteArray &) override { return true; }
    void setStationButtonsEnabled(bool) override {}
};

struct QuietConsole {
    QuietConsole(const QString &connectionName, const QString &databasePath)
    {
        QString error;
        context.cafe = kuv::openSqliteDatabase(connectionName, databasePath, &error);
        context.account = context.cafe;
        context.inventory = context.cafe;
        context.clock = &clock;
        context.log = &log;
        context.announcer = &announcer;
        context.prompter = &prompter;
        context.status = &status;
        context.tick = &tick;
        context.session = &session;
    }

    ~QuietConsole() { context = kuv::ServerContext(); }

    SystemClock clock;
    kuv::ActivityLog log{clock};
    kuv::Announcer announcer{std::make_unique<SilentVoice>()};
    SilentPrompter prompter;
    kuv::StatusText status;
    kuv::TickTimer tick;
    kuv::ConsoleSession session;
    NoCommands sender;
    kuv::ServerContext context;
};
