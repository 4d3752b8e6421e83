/*
 * Keeps an INI file as a list of text lines and finds sections and keys by scanning it on each
 * call, with no parsed copy that could fall out of step. load() decodes and splits the file,
 * value() and setValue() work through findSection() and findKey(), and toBytes() joins the lines
 * again for save(). Changes stay in memory until save() is called.
 */
#include "core/inifile.h"
#include <QFile>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringDecoder>

namespace {
// The name ends at the first ']' and what follows is ignored: "[ Main ] x" gives "Main". A '['
// without a ']' makes an ordinary line.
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
    // Trimming comes before the quotes are removed, so spaces inside them survive. One matching
    // pair is taken off; the size check keeps a lone quote from counting as both ends.
    v = v.trimmed();
    if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                          || (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
        v = v.mid(1, v.size() - 2);
    return v;
}
}

bool IniFile::load(const QString &path)
{
    // Cleared before opening, so a failed load leaves an empty file rather than the previous one.
    m_lines.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = f.readAll();
    // The byte order mark goes first, as in front of a '[' it would hide the first section header.
    // toBytes() does not write it back.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(data);
    // One invalid sequence sends the whole file through GB18030. If that decoder is not available,
    // the UTF-8 result stays, with replacement characters.
    if (utf8.hasError()) {
        // a file written by the old program in the Chinese ANSI code page
        QStringDecoder gb("GB18030");
        if (gb.isValid())
            text = gb.decode(data);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_lines = text.split(QLatin1Char('\n'));
    // A final line break leaves an empty last item: "a\nb\n" splits into three. It is dropped
    // because toBytes() adds the last break itself; otherwise each load and save would add a blank
    // line.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    return true;
}

bool IniFile::save(const QString &path) const
{
    // QSaveFile writes to a temporary file and replaces the target in commit(). A failed write
    // makes commit() return false and leaves the old file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(toBytes());
    return f.commit();
}

QByteArray IniFile::toBytes() const
{
    QString text = m_lines.join(QLatin1String("\r\n"));
    text += QLatin1String("\r\n");
    return text.toUtf8();
}

int IniFile::findSection(const QString &section) const
{
    // The first of several sections with the same name wins. Lines above the first header belong
    // to no section and are not reachable by name.
    for (int i = 0; i < m_lines.size(); ++i) {
        QString name;
        if (isHeader(m_lines.at(i), &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// For the lines "[A]", "x=1", "", "[B]" and header 0, i runs to 3 and steps back to 2, so a new
// key lands right below "x=1". An empty section gives header + 1.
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
        // A line starting with '=' has no key and is passed over; of duplicate keys the first one
        // counts.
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
    // The first '=' divides key and value, so "a=b=c" yields "b=c".
    return unquote(line.mid(line.indexOf(QLatin1Char('=')) + 1));
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    int h = findSection(section);
    if (h < 0) {
        // Sets the new section apart with a blank line, unless the file is empty or already ends
        // in one.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        h = m_lines.size() - 1;
    }
    // values are one line each
    QString v = value;
    // A line break left in the value would come back from the next load as a separate line,
    // possibly read as a key or header.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int k = findKey(h, key);
    if (k >= 0) {
        const QString &line = m_lines.at(k);
        // Keeps the key as the file spells it, not as the caller does.
        m_lines[k] = line.left(line.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + v;
    } else {
        m_lines.insert(sectionEnd(h), key + QLatin1Char('=') + v);
    }
}
