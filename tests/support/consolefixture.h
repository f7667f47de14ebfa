#pragma once

// A console on a temporary café database, with a hand-moved clock, a recording prompter, a
// recording voice and a registry store of its own: everything the console reads, without
// the start-up around it.

#include "support/manualclock.h"
#include "common/ctlreg.h"
#include "server/core/activitylog.h"
#include "server/core/announcer.h"
#include "support/recordingprompter.h"
#include "server/core/servercontext.h"
#include "server/core/stationcalls.h"
#include "server/core/statustext.h"
#include "server/core/ticktimer.h"
#include "support/tempcafe.h"

#include <QDateTime>
#include <QStringList>

class RecordingVoice : public kuv::Voice
{
public:
    explicit RecordingVoice(QStringList &said)
        : m_said(said)
    {
    }
    void say(const QString &text) override { m_said.append(text); }

private:
    QStringList &m_said;
};

struct ConsoleFixture {
    ConsoleFixture()
        : clock(QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9)))
        , registry(cafe.folder() + QStringLiteral("/registry.reg"))
        , log(clock)
        , announcer(std::make_unique<RecordingVoice>(said))
    {
        context.programFolder = cafe.folder();
        context.clock = &clock;
        context.prompter = &prompter;
        context.log = &log;
        context.announcer = &announcer;
        context.status = &status;
        context.tick = &tick;
        context.registry = &registry;
        context.session = &session;
        context.calls = &calls;
        context.cafe = cafe.db();
        context.account = cafe.db();
        context.inventory = cafe.db();
    }

    TempCafe cafe;
    ManualClock clock;
    ctlReg registry;
    kuv::ActivityLog log;
    QStringList said;
    kuv::Announcer announcer;
    RecordingPrompter prompter;
    kuv::StatusText status;
    kuv::TickTimer tick;
    kuv::ConsoleSession session;
    kuv::StationCalls calls{clock};
    kuv::ServerContext context;
};
