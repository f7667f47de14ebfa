/*
 * Turns events into sentences and passes them to a replaceable voice. The event methods all go
 * through Announce, the one place where the sound switch is checked. Whether the voice can speak
 * is settled at build time by KUV_HAVE_SPEECH and, with speech built in, by the engine's state.
 */
#include "server/core/announcer.h"

#include <QLoggingCategory>

#ifdef KUV_HAVE_SPEECH
#include <QTextToSpeech>
#endif

namespace kuv {

Q_LOGGING_CATEGORY(lcAnnouncer, "kuv.announcer")

namespace {

#ifdef KUV_HAVE_SPEECH
// The engine is started on the first announcement, so a server that never speaks never
// loads a speech plugin.
class SpeechVoice : public Voice
{
public:
    void say(const QString &text) override
    {
        // A failed engine is kept too, so it is neither loaded again nor logged again on later
        // announcements.
        if (!m_speech) {
            m_speech = std::make_unique<QTextToSpeech>();
            if (m_speech->state() == QTextToSpeech::Error)
                qCInfo(lcAnnouncer) << "no speech engine; announcements are silent";
        }
        if (m_speech->state() != QTextToSpeech::Error)
            m_speech->say(text);
    }

private:
    std::unique_ptr<QTextToSpeech> m_speech;
};
#endif

class SilentVoice : public Voice
{
public:
    void say(const QString &) override {}
};

} // namespace

// Does not return null: a build without speech gets a voice that does nothing.
std::unique_ptr<Voice> makeSpeechVoice()
{
#ifdef KUV_HAVE_SPEECH
    return std::make_unique<SpeechVoice>();
#else
    return std::make_unique<SilentVoice>();
#endif
}

Announcer::Announcer(std::unique_ptr<Voice> voice)
    : m_voice(std::move(voice))
{
}

void Announcer::Announce(const QString &text)
{
    // The switch starts off, so nothing is spoken until setSoundOn(true). Texts that arrive
    // meanwhile are dropped, not queued.
    if (!m_soundOn || !m_voice)
        return;
    m_voice->say(text);
}

void Announcer::AnnounceTimesUp(const QString &stationNumber)
{
    Announce(stationNumber + QStringLiteral(". times up!!!"));
}

void Announcer::AnnounceCall(const QString &stationNumber)
{
    Announce(QStringLiteral("Station ") + stationNumber.trimmed() + QStringLiteral(" calls"));
}

void Announcer::AnnounceDateAndTime(const QString &usDate, const QString &clockText)
{
    Announce(QStringLiteral("Today's date is! ") + usDate + QStringLiteral(".. ")
             + QStringLiteral(" Time is! ") + clockText);
}

} // namespace kuv
