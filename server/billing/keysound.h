#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class QSoundEffect;

namespace kuv {

// The sounds of the cash field's keys: Backspace plays "back.wav", Enter "CASHREG.WAV" and
// any other key "type.wav", each from the program folder.
enum class KeySound { Back, CashRegister, Type };

KeySound keySoundFor(int key);
QString keySoundFileName(KeySound sound);

// Plays the key sounds without waiting for them to end, whatever the console's sound
// switch says. A missing file or a machine without a sound device stays silent.
class KeySoundPlayer : public QObject
{
    Q_OBJECT
public:
    explicit KeySoundPlayer(const QString &programFolder, QObject *parent = nullptr);

    void play(KeySound sound);

private:
    QString m_programFolder;
    QMap<KeySound, QSoundEffect *> m_effects;
};

} // namespace kuv
