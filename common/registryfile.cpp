/*
 * Reads a registry export into an ordered list of sections, lets callers look up and change keys
 * and values, and writes the result back. load() decodes the file and hands the text to parse(),
 * which joins continued lines, opens a section at each bracketed header and turns the other lines
 * into entries. Lines it cannot interpret are carried along as verbatim text, so they survive a
 * save. serialize() reverses this, and save() puts its output in place of the old file. Sections
 * and values are matched without regard to case throughout.
 */
#include "common/registryfile.h"

#include <QFile>
#include <QFileDevice>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringDecoder>

Q_LOGGING_CATEGORY(lcRegistry, "kuv.registry")

namespace {

const QString HEADER = QStringLiteral("Windows Registry Editor Version 5.00");
// Accepted when reading; serialize() writes the other header whatever was read.
const QString HEADER_V4 = QStringLiteral("REGEDIT4");
const QString DWORD_PREFIX = QStringLiteral("dword:");
const QString HEX_PREFIX = QStringLiteral("hex");
const QString TEXT_AS_HEX_PREFIX = QStringLiteral("hex(1):");
constexpr int DWORD_DIGITS = 8;

bool samePath(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The backslash right after the ancestor's length is what tells a child from a sibling: "A\BC"
// starts with "A\B" but is not below it.
bool isBelow(const QString &path, const QString &ancestor)
{
    return path.size() > ancestor.size() && path[ancestor.size()] == QLatin1Char('\\')
            && path.startsWith(ancestor, Qt::CaseInsensitive);
}

QString escaped(const QString &text)
{
    QString out = text;
    // Backslashes must be doubled first; done second, this would also double the ones added in
    // front of the quotes.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return out;
}

// Reads a quoted, escaped string starting at the '"' at start; returns the index after the
// closing quote, or -1 when the string is not closed.
qsizetype readQuoted(const QString &line, qsizetype start, QString &out)
{
    out.clear();
    for (qsizetype i = start + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('"'))
            return i + 1;
        // Only a backslash before another backslash or a quote is an escape. Elsewhere it is kept
        // as it stands, so an unescaped "C:\temp" still reads as C:\temp.
        if (c == QLatin1Char('\\') && i + 1 < line.size()
            && (line[i + 1] == QLatin1Char('\\') || line[i + 1] == QLatin1Char('"'))) {
            out += line[++i];
            continue;
        }
        out += c;
    }
    return -1;
}

// Control characters other than tab, line breaks above all, would break up a file that is read
// line by line, so text holding them is written as hex.
bool needsHex(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            return true;
    }
    return false;
}

// Writes UTF-16 code units, low byte first, with a closing NUL: a single line feed becomes
// "hex(1):0a,00,00,00".
QString hexOfText(const QString &text)
{
    QStringList bytes;
    const QString terminated = text + QChar(0);
    for (QChar c : terminated) {
        bytes << QStringLiteral("%1").arg(c.unicode() & 0xff, 2, 16, QLatin1Char('0'));
        bytes << QStringLiteral("%1").arg(c.unicode() >> 8, 2, 16, QLatin1Char('0'));
    }
    return TEXT_AS_HEX_PREFIX + bytes.join(QLatin1Char(','));
}

std::optional<QString> textOfHex(const QString &data)
{
    QByteArray bytes;
    const QStringList parts =
            data.mid(TEXT_AS_HEX_PREFIX.size()).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        const uint byte = part.trimmed().toUInt(&ok, 16);
        // One bad byte rejects the whole value; parseData() then keeps the line verbatim instead
        // of storing part of a text.
        if (!ok || byte > 0xff)
            return std::nullopt;
        bytes.append(char(byte));
    }
    QString text = QStringDecoder(QStringConverter::Utf16LE).decode(bytes);
    // Takes off only the one terminator that hexOfText() adds, so a NUL belonging to the text
    // stays.
    if (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

// The value of "Name"=data; nullopt for a deletion mark ("Name"=-).
std::optional<RegistryValue> parseData(const QString &name, const QString &data,
                                       const QString &line)
{
    // Each branch returns once its data is well formed. Malformed data of a known form drops out
    // of the chain to the end, where the line is kept verbatim.
    RegistryValue v;
    v.name = name;
    if (data == QLatin1String("-"))
        return std::nullopt;
    if (data.startsWith(QLatin1Char('"'))) {
        if (readQuoted(data, 0, v.text) >= 0) {
            v.kind = RegistryValue::Kind::Text;
            return v;
        }
    } else if (data.startsWith(DWORD_PREFIX, Qt::CaseInsensitive)) {
        bool ok = false;
        const QString digits = data.mid(DWORD_PREFIX.size());
        v.dword = digits.toUInt(&ok, 16);
        // Leading zeros let a longer number convert without error, so the digit count is checked
        // as well. A shorter one is accepted: "dword:1f" gives 31 and is written back as
        // "dword:0000001f".
        if (ok && digits.size() <= DWORD_DIGITS) {
            v.kind = RegistryValue::Kind::Dword;
            return v;
        }
    } else if (data.startsWith(TEXT_AS_HEX_PREFIX, Qt::CaseInsensitive)) {
        // This form has to be tested before the plain "hex" prefix, which it also starts with;
        // otherwise it would be kept as raw data and never decoded.
        if (const auto text = textOfHex(data)) {
            v.kind = RegistryValue::Kind::Text;
            v.text = *text;
            return v;
        }
    } else if (data.startsWith(HEX_PREFIX, Qt::CaseInsensitive)) {
        v.kind = RegistryValue::Kind::Other;
        v.text = data;
        return v;
    }
    v.kind = RegistryValue::Kind::Verbatim;
    // A verbatim entry carries no name, and its text replaces whatever a failed attempt above left
    // there.
    v.name.clear();
    v.text = line;
    return v;
}

std::optional<RegistryValue> parseEntry(const QString &line)
{
    QString name;
    // Stays -1 when the line starts with neither "@" nor a quote, or when the quoted name is not
    // closed; the line then counts as verbatim.
    qsizetype afterName = -1;
    if (line.startsWith(QLatin1Char('@')))
        afterName = 1;
    else if (line.startsWith(QLatin1Char('"')))
        afterName = readQuoted(line, 0, name);
    const QString rest = afterName < 0 ? QString() : line.mid(afterName).trimmed();
    if (!rest.startsWith(QLatin1Char('='))) {
        // A new RegistryValue is of kind Verbatim by default, so only the text has to be set.
        RegistryValue verbatim;
        verbatim.text = line;
        return verbatim;
    }
    return parseData(name, rest.mid(1).trimmed(), line);
}

QString serializeEntry(const RegistryValue &v)
{
    const QString name = v.name.isEmpty() ? QStringLiteral("@")
                                          : QLatin1Char('"') + escaped(v.name) + QLatin1Char('"');
    switch (v.kind) {
    case RegistryValue::Kind::Text:
        if (needsHex(v.text))
            return name + QLatin1Char('=') + hexOfText(v.text);
        return name + QStringLiteral("=\"") + escaped(v.text) + QLatin1Char('"');
    case RegistryValue::Kind::Dword:
        return name + QLatin1Char('=') + DWORD_PREFIX
                + QStringLiteral("%1").arg(v.dword, DWORD_DIGITS, 16, QLatin1Char('0'));
    case RegistryValue::Kind::Other:
        return name + QLatin1Char('=') + v.text;
    case RegistryValue::Kind::Verbatim:
        break;
    }
    // Verbatim entries are written as the bare line, without a name or "=".
    return v.text;
}

// Physical lines joined where a hex value continues with a trailing backslash.
QStringList logicalLines(const QString &content)
{
    QStringList lines;
    bool continuing = false;
    for (QString line : content.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (continuing)
            lines.back() += line.trimmed();
        else
            lines << line.trimmed();
        // The test runs on the joined line, so "=hex" from the first part still counts for the
        // later ones. Requiring it keeps other lines that end in a backslash, such as comments,
        // from swallowing the next line. For example, "=hex:01,\" followed by "  02" becomes
        // "=hex:01,02".
        continuing = lines.back().endsWith(QLatin1Char('\\'))
                && lines.back().contains(QStringLiteral("=hex"), Qt::CaseInsensitive);
        if (continuing)
            lines.back().chop(1);
    }
    return lines;
}

} // namespace

RegistryValue *RegistrySection::findValue(const QString &name)
{
    for (RegistryValue &v : entries) {
        // Verbatim entries must be skipped: their empty name would otherwise match a search for
        // the default value.
        if (v.isValue() && v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    }
    return nullptr;
}

const RegistryValue *RegistrySection::findValue(const QString &name) const
{
    return const_cast<RegistrySection *>(this)->findValue(name);
}

// A replaced value keeps its place in the list and a new one goes to the end, so a save does not
// reorder the entries.
void RegistrySection::setValue(RegistryValue value)
{
    if (RegistryValue *existing = findValue(value.name)) {
        value.name = existing->name; // keeps the case it was created with
        *existing = std::move(value);
        return;
    }
    entries.append(std::move(value));
}

bool RegistrySection::removeValue(const QString &name)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].isValue() && entries[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            entries.removeAt(i);
            return true;
        }
    }
    return false;
}

// Empties the object first, so after Missing or Unreadable it holds no sections from an earlier
// load.
RegistryFile::LoadResult RegistryFile::load(const QString &filePath)
{
    *this = RegistryFile();
    QFile file(filePath);
    if (!file.exists())
        return LoadResult::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcRegistry) << "cannot read" << filePath << file.errorString();
        return LoadResult::Unreadable;
    }
    const QByteArray bytes = file.readAll();
    // A byte order mark decides the encoding; without one the file is read as UTF-8.
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    QString content = decoder.decode(bytes);
    // A mark left in the text would keep the first line from matching the header, and it would end
    // up in the preamble.
    if (content.startsWith(QChar(0xFEFF)))
        content.remove(0, 1);
    *this = parse(content);
    return LoadResult::Loaded;
}

RegistryFile RegistryFile::parse(const QString &content)
{
    RegistryFile f;
    RegistrySection *current = nullptr;
    bool skipping = false; // inside a "[-key]" deletion section
    for (const QString &line : logicalLines(content)) {
        if (line.isEmpty() || line == HEADER || line == HEADER_V4)
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString path = line.mid(1, line.size() - 2).trimmed();
            skipping = path.startsWith(QLatin1Char('-'));
            // Looked up anew at each header, because ensureSection() may insert into the list and
            // leave the earlier pointer dangling. A header that occurs twice leads back to the
            // same section, so its entries are merged.
            current = skipping ? nullptr : &f.ensureSection(path);
            continue;
        }
        if (skipping)
            continue;
        const std::optional<RegistryValue> entry = parseEntry(line);
        // An empty result is a deletion mark, which leaves nothing to store.
        if (!entry)
            continue;
        if (current == nullptr) {
            // No section is open only before the first header, since a deletion section sets
            // skipping. The raw line is kept here even if it looks like a value.
            f.m_preamble << line;
        } else if (entry->isValue()) {
            current->setValue(*entry); // a repeated name: the later line wins, as on import
        } else {
            // Must not go through setValue(), where the empty name of a verbatim entry would
            // replace the default value.
            current->entries.append(*entry);
        }
    }
    return f;
}

QString RegistryFile::serialize() const
{
    QString out = HEADER + QStringLiteral("\n\n");
    for (const QString &line : m_preamble)
        out += line + QLatin1Char('\n');
    // parse() drops blank lines, so the ones between the parts are put back here.
    if (!m_preamble.isEmpty())
        out += QLatin1Char('\n');
    for (const RegistrySection &section : m_sections) {
        out += QLatin1Char('[') + section.path + QStringLiteral("]\n");
        for (const RegistryValue &entry : section.entries)
            out += serializeEntry(entry) + QLatin1Char('\n');
        out += QLatin1Char('\n');
    }
    return out;
}

// QSaveFile writes to a temporary file and replaces the target on commit(), so a failure at any
// step leaves the previous file as it was.
bool RegistryFile::save(const QString &filePath) const
{
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcRegistry) << "cannot write" << filePath << file.errorString();
        return false;
    }
    // Access is narrowed to the owner before any content is written, and the save is given up if
    // that fails.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCWarning(lcRegistry) << "cannot restrict permissions of" << filePath;
        file.cancelWriting();
        return false;
    }
    const QByteArray bytes = serialize().toUtf8();
    // After a short write commit() is not called, and the temporary file is discarded.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcRegistry) << "cannot write" << filePath << file.errorString();
        return false;
    }
    return true;
}

// The pointer holds only until a section is added or removed.
RegistrySection *RegistryFile::findSection(const QString &path)
{
    for (RegistrySection &s : m_sections) {
        if (samePath(s.path, path))
            return &s;
    }
    return nullptr;
}

const RegistrySection *RegistryFile::findSection(const QString &path) const
{
    return const_cast<RegistryFile *>(this)->findSection(path);
}

// Gives the place after the last section that is the parent or lies below it, which keeps a
// subtree together. With A\B, A\B\C and A\D, the parent A\B gives 2, so a new A\B\E lands before
// A\D. Without any such section it is the end of the list.
qsizetype RegistryFile::insertPosition(const QString &parentPath) const
{
    qsizetype position = m_sections.size();
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        if (samePath(m_sections[i].path, parentPath) || isBelow(m_sections[i].path, parentPath))
            position = i + 1;
    }
    return position;
}

RegistrySection &RegistryFile::ensureSection(const QString &path)
{
    // Skipping empty parts makes doubled or trailing backslashes harmless: "A\\B\" names the key
    // A\B.
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString partial = parts.value(0);
    // Starts after the root: "R\A\B" creates R\A and then R\A\B where they are missing, but no
    // section for R.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString parent = partial;
        partial += QLatin1Char('\\') + parts[i];
        if (findSection(partial) == nullptr)
            m_sections.insert(insertPosition(parent), RegistrySection{ partial, {} });
    }
    // The loop has already created any longer path, so this adds a section only when the path has
    // no second component.
    if (findSection(partial) == nullptr)
        m_sections.append(RegistrySection{ partial, {} });
    // Searched again because insertions may have moved the sections; the reference is good until
    // the next insertion or removal.
    return *findSection(partial);
}

// Works for a key without a section of its own too: naming the root removes all that lies below
// it.
bool RegistryFile::removeTree(const QString &path)
{
    const qsizetype before = m_sections.size();
    m_sections.removeIf([&](const RegistrySection &s) {
        return samePath(s.path, path) || isBelow(s.path, path);
    });
    return m_sections.size() != before;
}
