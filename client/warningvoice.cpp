/*
 * Speaks warnings through Qt's text-to-speech when KUV_HAVE_SPEECH is defined at build time, and
 * drops them otherwise. Callers get either kind from speechEngine() and use it the same way.
 */
#include "client/warningvoice.h"

#include <QLoggingCategory>

#ifdef KUV_HAVE_SPEECH
#include <QTextToSpeech>
#endif

namespace kuvclient {

namespace {

Q_LOGGING_CATEGORY(lcVoice, "kuv.client.voice", QtInfoMsg)

#ifdef KUV_HAVE_SPEECH
// Started at the first warning, so a station that never speaks loads no speech plugin.
class SpeechEngineVoice : public WarningVoice
{
public:
    void say(const QString &text) override
    {
        if (!m_speech) {
            m_speech = std::make_unique<QTextToSpeech>();
            if (m_speech->state() == QTextToSpeech::Error)
                qCInfo(lcVoice) << "no speech engine; warnings are not spoken";
        }
        // The engine object is kept even after a failed start, so later warnings are skipped
        // without another log line while it stays in error.
        if (m_speech->state() != QTextToSpeech::Error)
            m_speech->say(text);
    }

private:
    std::unique_ptr<QTextToSpeech> m_speech;
};
#endif

class SilentVoice : public WarningVoice
{
public:
    void say(const QString &) override {}
};

} // namespace

std::unique_ptr<WarningVoice> WarningVoice::speechEngine()
{
#ifdef KUV_HAVE_SPEECH
    return std::make_unique<SpeechEngineVoice>();
#else
    return std::make_unique<SilentVoice>();
#endif
}

} // namespace kuvclient
