#pragma once
#include <QString>
#include <QStringList>

// A Windows-style INI file kept line by line, so that a save changes only the values it
// writes: other keys, sections, comments and the section header's spelling stay as found.
// Section and key names compare without regard to case.
class IniFile
{
public:
    // How a file's bytes were read.
    enum class Encoding {
        Utf8,           // clean UTF-8, with or without a byte-order mark
        Utf8Repaired,   // UTF-8 apart from a few bad bytes, which became U+FFFD
        Unicode,        // UTF-16 or UTF-32, by its byte-order mark
        Gb18030,        // not UTF-8: a file of the old program in the Chinese code page
    };

    bool load(const QString &path);   // false when missing or unreadable
    // Writes UTF-8. When the file at `path` was loaded in another encoding or repaired, the
    // old file is first kept beside it as <name>.bak.
    bool save(const QString &path) const;
    QString errorString() const { return m_errorString; }   // the system's reason, last load or save
    Encoding encoding() const { return m_encoding; }
    QByteArray toBytes() const;

    // The text of a file's bytes: a byte-order mark is honoured; UTF-8 is kept when the
    // file is UTF-8 apart from a few bad bytes (only those are replaced); GB18030 only for a
    // file that is not UTF-8.
    static QString decode(const QByteArray &data, Encoding *how = nullptr);
    QString value(const QString &section, const QString &key, const QString &def, bool *found = nullptr) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    QStringList lines() const { return m_lines; }

private:
    int findSection(const QString &section) const;   // index of the header line or -1
    int sectionEnd(int header) const;                // index after the section's last line
    int findKey(int header, const QString &key) const;
    QStringList m_lines;
    QString m_loadedPath;
    Encoding m_encoding = Encoding::Utf8;
    mutable QString m_errorString;
};
