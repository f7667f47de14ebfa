/*
 * Reads and changes named values in the registry file. Each operation builds the full section name
 * with keyOf and loads the file into a fresh RegistryFile, so nothing but the path is kept between
 * calls. Readers look the value up and return an empty result when it is missing or of another
 * kind. Writers pass a change to updateFile, which loads, applies and saves; a value to be written
 * first goes through the name checks in saveValue.
 */
#include "common/ctlreg.h"

#include "common/registryfile.h"

#include <QLoggingCategory>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcRegistry)

namespace {

// A name with a line break or NUL would break the file's line structure.
bool isWritableName(const QString &name)
{
    return !name.contains(QChar(0)) && !name.contains(QLatin1Char('\n'))
            && !name.contains(QLatin1Char('\r'));
}

// "HKEY_LOCAL_MACHINE\Software\ZOPServer", or "" for an unknown root.
QString keyOf(quint32 root, const QString &keyPath)
{
    // The empty name of an unknown root must end here: joined with the path, it would give a
    // section outside every root.
    const QString rootName = ctlReg::rootName(root);
    if (rootName.isEmpty())
        return {};
    // Skipping empty parts makes spellings equal: "\Software\\ZOPServer\" and "Software\ZOPServer"
    // give the same key. fDeleteKey relies on this too.
    QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    parts.prepend(rootName);
    return parts.join(QLatin1Char('\\'));
}

const RegistryValue *findValue(const RegistryFile &file, const QString &key,
                               const QString &valueName)
{
    const RegistrySection *section = file.findSection(key);
    return section == nullptr ? nullptr : section->findValue(valueName);
}

// Reads the file, applies a change and writes the file back when the change says it
// changed something. An unreadable file is never replaced.
void updateFile(const QString &filePath, const std::function<bool(RegistryFile &)> &change)
{
    RegistryFile file;
    // Only Unreadable stops the write. Going on would save the nearly empty file in memory over
    // contents that could not be read.
    if (file.load(filePath) == RegistryFile::LoadResult::Unreadable) {
        qCWarning(lcRegistry) << "not writing" << filePath << "because it cannot be read";
        return;
    }
    // A change that returns false leaves the file on disk untouched, for example when the value to
    // delete is not there.
    if (change(file))
        file.save(filePath);
}

void saveValue(const QString &filePath, const QString &key, RegistryValue value)
{
    // An empty key means an unknown root. Only the key and the value's name are checked; the text
    // itself may hold line breaks.
    if (key.isEmpty() || !isWritableName(key) || !isWritableName(value.name)) {
        qCWarning(lcRegistry) << "refusing to write value" << value.name << "of key" << key;
        return;
    }
    updateFile(filePath, [&](RegistryFile &file) {
        file.ensureSection(key).setValue(value);
        // Reports a change even if the value was the same before, so each accepted save rewrites
        // the file.
        return true;
    });
}

} // namespace

ctlReg::ctlReg(const QString &filePath)
    : m_filePath(filePath)
{
}

QString ctlReg::rootName(quint32 root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    case HKEY_CURRENT_CONFIG:
        return QStringLiteral("HKEY_CURRENT_CONFIG");
    default:
        return {};
    }
}

QString ctlReg::defaultFilePath(const QString &programFolder)
{
    // An empty variable counts as unset, so it cannot lead to an empty file path.
    const QString fromEnvironment = qEnvironmentVariable("KUV_REGISTRY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return programFolder + QStringLiteral("/registry.reg");
}

QString ctlReg::fGetstring(quint32 root, const QString &keyPath, const QString &valueName) const
{
    RegistryFile file;
    file.load(m_filePath);
    const RegistryValue *value = findValue(file, keyOf(root, keyPath), valueName);
    // The kind is checked because a DWORD is held in another field; its text is not to be taken
    // for a setting.
    if (value == nullptr || value->kind != RegistryValue::Kind::Text)
        return {};
    // Cuts at the first NUL as a C string would end: "ab", NUL, "cd" reads as "ab".
    const qsizetype nul = value->text.indexOf(QChar(0));
    return nul < 0 ? value->text : value->text.left(nul);
}

void ctlReg::fSaveString(quint32 root, const QString &keyPath, const QString &valueName,
                         const QString &text)
{
    RegistryValue value;
    value.kind = RegistryValue::Kind::Text;
    value.name = valueName;
    value.text = text;
    saveValue(m_filePath, keyOf(root, keyPath), value);
}

void ctlReg::fSaveSettingLong(quint32 root, const QString &keyPath, const QString &valueName,
                              qint32 value)
{
    RegistryValue dword;
    dword.kind = RegistryValue::Kind::Dword;
    dword.name = valueName;
    // Stores the bit pattern, so -1 is kept as ffffffff; fGetLong casts it back to -1.
    dword.dword = quint32(value);
    saveValue(m_filePath, keyOf(root, keyPath), dword);
}

std::optional<qint32> ctlReg::fGetLong(quint32 root, const QString &keyPath,
                                       const QString &valueName) const
{
    RegistryFile file;
    file.load(m_filePath);
    const RegistryValue *value = findValue(file, keyOf(root, keyPath), valueName);
    if (value == nullptr || value->kind != RegistryValue::Kind::Dword)
        return std::nullopt;
    return qint32(value->dword);
}

void ctlReg::fDeleteValue(quint32 root, const QString &keyPath, const QString &valueName)
{
    const QString key = keyOf(root, keyPath);
    if (key.isEmpty())
        return;
    updateFile(m_filePath, [&](RegistryFile &file) {
        RegistrySection *section = file.findSection(key);
        return section != nullptr && section->removeValue(valueName);
    });
}

void ctlReg::fDeleteKey(quint32 root, const QString &keyPath, const QString &subkeyName)
{
    const QString key = keyOf(root, keyPath);
    const QString subkey = keyOf(root, keyPath + QLatin1Char('\\') + subkeyName);
    // With an empty subkeyName the path ends in a backslash, which keyOf drops, so subkey equals
    // key. Without this comparison the call would remove the whole parent key and everything below
    // it.
    if (key.isEmpty() || subkey.compare(key, Qt::CaseInsensitive) == 0)
        return;
    updateFile(m_filePath, [&](RegistryFile &file) { return file.removeTree(subkey); });
}

bool ctlReg::EnumValues(quint32 root, const QString &keyPath, QStringList &names,
                        int &count) const
{
    // Filled before the file is read, so that a missing key also leaves the placeholder in place
    // and whatever the caller's list held is gone.
    names = QStringList{ QString() };
    count = 0;
    RegistryFile file;
    file.load(m_filePath);
    const RegistrySection *section = file.findSection(keyOf(root, keyPath));
    if (section == nullptr)
        return true;
    for (const RegistryValue &entry : section->entries) {
        // Entries that are no values are passed over, which keeps count equal to the last index in
        // names.
        if (entry.isValue()) {
            names << entry.name;
            ++count;
        }
    }
    return true;
}
