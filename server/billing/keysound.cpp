#include "server/billing/keysound.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#ifdef KUV_HAVE_MULTIMEDIA
#include <QSoundEffect>
#endif

namespace kuv {

KeySound keySoundFor(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
        return KeySound::Back;
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KeySound::CashRegister;
    default:
        return KeySound::Type;
    }
}

QString keySoundFileName(KeySound sound)
{
    switch (sound) {
    case KeySound::Back:
        return QStringLiteral("back.wav");
    case KeySound::CashRegister:
        return QStringLiteral("CASHREG.WAV");
    case KeySound::Type:
        break;
    }
    return QStringLiteral("type.wav");
}

KeySoundPlayer::KeySoundPlayer(const QString &programFolder, QObject *parent)
    : QObject(parent)
    , m_programFolder(programFolder)
{
}

void KeySoundPlayer::play(KeySound sound)
{
#ifdef KUV_HAVE_MULTIMEDIA
    QSoundEffect *effect = m_effects.value(sound);
    if (!effect) {
        const QString path = QDir(m_programFolder).filePath(keySoundFileName(sound));
        // A missing file leaves no entry in the map, so the next key looks again and a file added
        // meanwhile is played.
        if (!QFileInfo::exists(path))
            return;
        // Made once per sound and kept, so a sound still plays while the next key is typed.
        effect = new QSoundEffect(this);
        effect->setSource(QUrl::fromLocalFile(path));
        m_effects.insert(sound, effect);
    }
    effect->play();
#else
    // Built without Qt Multimedia, the player does nothing.
    Q_UNUSED(sound);
#endif
}

} // namespace kuv
