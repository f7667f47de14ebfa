#pragma once

#include <QString>

#include <memory>

namespace kuv {

// Something that can say a text aloud.
class Voice
{
public:
    virtual ~Voice() = default;
    virtual void say(const QString &text) = 0;
};

// A voice from the system's text-to-speech engine; silent when there is none.
std::unique_ptr<Voice> makeSpeechVoice();

// Reads events aloud while the console's sound switch is on; otherwise says nothing.
class Announcer
{
public:
    explicit Announcer(std::unique_ptr<Voice> voice);

    void setSoundOn(bool on) { m_soundOn = on; }
    bool soundOn() const { return m_soundOn; }

    void Announce(const QString &text);
    void AnnounceTimesUp(const QString &stationNumber);
    // "Station <PCNO> calls": a customer calls the staff.
    void AnnounceCall(const QString &stationNumber);
    // What a click on the large clock says: today's date and the clock's text.
    void AnnounceDateAndTime(const QString &usDate, const QString &clockText);

private:
    std::unique_ptr<Voice> m_voice;
    bool m_soundOn = false;
};

} // namespace kuv
