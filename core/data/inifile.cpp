/*
 * Keeps an INI file as a list of text lines and reads or changes single values in it, so comments,
 * order and unknown lines survive a rewrite. load() decodes the bytes and splits them into
 * m_lines; value() and setValue() look up the section header and then the key by scanning those
 * lines. save() writes them back as UTF-8 and relies on the path and encoding remembered by load()
 * to decide on a backup. Line indexes are valid only until the next insertion.
 */
#include "core/data/inifile.h"
#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <optional>

namespace {
// Text after the closing bracket is ignored, so "[ db ] x" is the section "db"; a line without
// that bracket is no header.
bool isHeader(const QString &line, QString *name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

QString unquote(QString v)
{
    v = v.trimmed();
    // The size test keeps a lone quote from counting as both ends. One matching pair is removed,
    // and blanks inside it stay part of the value.
    if (v.size() >= 2
        && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
            || (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    return v;
}

// Counts the well-formed multi-byte UTF-8 sequences and the bytes that start no
// well-formed sequence.
void scanUtf8(const QByteArray &data, int *good, int *bad)
{
    *good = *bad = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        unsigned char lo = 0x80, hi = 0xBF;   // range of the second byte
        // C0, C1 and bytes from F5 up start no valid sequence and leave len at 0. The narrowed
        // second-byte ranges shut out overlong forms (E0, F0), surrogates (ED) and code points
        // above U+10FFFF (F4).
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        }
        // The length is tested before the second byte is read, so a sequence cut off by the end of
        // the data counts as bad without reading past it.
        bool ok = len > 0 && i + len <= n && p[i + 1] >= lo && p[i + 1] <= hi;
        for (int k = 2; ok && k < len; ++k)
            ok = p[i + k] >= 0x80 && p[i + k] <= 0xBF;
        if (ok) {
            ++*good;
            i += len;
        } else {
            ++*bad;
            // Goes on by one byte only, as the next may start a good sequence. The GB18030 pair C4
            // E3 at the end of the data thus counts as two bad bytes.
            ++i;
        }
    }
}
}

QString IniFile::decode(const QByteArray &data, Encoding *how)
{
    Encoding e = Encoding::Utf8;
    QString text;
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(data);
    // A UTF-8 mark is left to the other branch, where it rules out GB18030 but stray bytes are
    // still counted.
    if (bom && *bom != QStringConverter::Utf8) {
        e = Encoding::Unicode;
        text = QStringDecoder(*bom).decode(data);   // the mark itself is dropped
    } else {
        int good = 0, bad = 0;
        scanUtf8(data, &good, &bad);
        QStringDecoder gb("GB18030");
        // Chinese text in GB18030 forms a well-formed UTF-8 sequence only now and then,
        // while a UTF-8 file with a stray byte has many more good sequences than bad ones
        if (!bom && bad > 0 && good < bad && gb.isValid()) {
            e = Encoding::Gb18030;
            text = gb.decode(data);
        } else {
            // Stray bytes become replacement characters in the text, so the separate value lets
            // save() keep a copy of the original bytes.
            e = bad > 0 ? Encoding::Utf8Repaired : Encoding::Utf8;
            text = QStringDecoder(QStringConverter::Utf8).decode(data);
        }
    }
    if (how)
        *how = e;
    return text;
}

bool IniFile::load(const QString &path)
{
    // Reset before opening, so a failed load leaves no lines of an earlier file behind.
    m_lines.clear();
    m_loadedPath = path;
    m_encoding = Encoding::Utf8;
    m_errorString.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_errorString = f.errorString();
        return false;
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        m_errorString = f.errorString();
        return false;
    }
    QString text = decode(data, &m_encoding);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_lines = text.split(QLatin1Char('\n'));
    // The line end closing the file leaves an empty last element; toBytes() adds that line end
    // itself. An empty file ends up with no lines.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    return true;
}

bool IniFile::save(const QString &path) const
{
    m_errorString.clear();
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // before that leaves the old file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        m_errorString = f.errorString();
        return false;
    }
    // what the user had stays readable beside the rewritten file
    if (path == m_loadedPath && m_encoding != Encoding::Utf8 && QFile::exists(path)) {
        const QString bak = path + QStringLiteral(".bak");
        // QFile::copy does not overwrite, so an earlier backup has to go first.
        QFile::remove(bak);
        if (!QFile::copy(path, bak)) {
            m_errorString = QStringLiteral("cannot keep %1").arg(bak);
            f.cancelWriting();
            return false;
        }
    }
    f.write(toBytes());
    // Also reports an error of the write above, whose result is therefore not tested separately.
    if (!f.commit()) {
        m_errorString = f.errorString();
        return false;
    }
    return true;
}

QByteArray IniFile::toBytes() const
{
    QString text = m_lines.join(QLatin1String("\r\n"));
    text += QLatin1String("\r\n");
    return text.toUtf8();
}

int IniFile::findSection(const QString &section) const
{
    // Names are compared without regard to case, and the first of several equal sections wins.
    for (int i = 0; i < m_lines.size(); ++i) {
        QString name;
        if (isHeader(m_lines.at(i), &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < m_lines.size() && !isHeader(m_lines.at(i)))
        ++i;
    // keep blank lines between sections outside the section
    while (i > header + 1 && m_lines.at(i - 1).trimmed().isEmpty())
        --i;
    return i;
}

int IniFile::findKey(int header, const QString &key) const
{
    for (int i = header + 1; i < m_lines.size() && !isHeader(m_lines.at(i)); ++i) {
        const QString &line = m_lines.at(i);
        if (line.trimmed().startsWith(QLatin1Char(';')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // A line that starts with "=" has no key and is passed over; of duplicate keys the first
        // is used.
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::value(const QString &section, const QString &key, const QString &def, bool *found) const
{
    if (found)
        *found = false;
    const int h = findSection(section);
    if (h < 0)
        return def;
    const int k = findKey(h, key);
    if (k < 0)
        return def;
    if (found)
        *found = true;
    const QString &line = m_lines.at(k);
    // Cut at the first "=", so later ones belong to the value: "a=b=c" gives "b=c".
    return unquote(line.mid(line.indexOf(QLatin1Char('=')) + 1));
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    int h = findSection(section);
    if (h < 0) {
        // A blank line sets the new section off from the text before it, unless there is one
        // already or the file is empty.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        h = m_lines.size() - 1;
    }
    // values are one line each
    QString v = value;
    // A line break left in would be read at the next load as a separate line, possibly as a key or
    // a header.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int k = findKey(h, key);
    if (k >= 0) {
        const QString &line = m_lines.at(k);
        // The key keeps the spelling it has in the file, while blanks around "=" and the old
        // value's quotes are dropped.
        m_lines[k] = line.left(line.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + v;
    } else {
        m_lines.insert(sectionEnd(h), key + QLatin1Char('=') + v);
    }
}
