#pragma once
#include <QString>
#include <QStringList>

// A Windows-style INI file kept line by line, so that a save changes only the values it
// writes: other keys, sections, comments and the section header's spelling stay as found.
// Section and key names compare without regard to case.
class IniFile
{
public:
    bool load(const QString &path);          // false when missing or unreadable
    bool save(const QString &path) const;    // UTF-8
    QByteArray toBytes() const;
    QString value(const QString &section, const QString &key, const QString &def,
                  bool *found = nullptr) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    QStringList lines() const { return m_lines; }

private:
    int findSection(const QString &section) const;   // index of the header line or -1
    int sectionEnd(int header) const;                // index after the section's last line
    int findKey(int header, const QString &key) const;
    QStringList m_lines;
};
