#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

// Writer of the single-sheet BIFF2 .xls format: BOF, 21 FORMAT records, then what the caller
// writes, then EOF. Texts are written as GBK bytes; a label holds at most 255 bytes and is
// cut on a character boundary. Records are buffered and written in blocks; a write error is
// kept and reported by XlsEnd.
class XlsFile
{
public:
    explicit XlsFile(const QString &fileName);
    ~XlsFile();
    bool isOpen() const { return m_file.isOpen(); }
    QString errorString() const { return m_error; }
    QString fileName() const { return m_file.fileName(); }

    void record(quint16 type, const char *data, int size);
    void flush();
    bool close();   // flushes and closes; false when anything failed

private:
    QFile m_file;
    QByteArray m_buffer;
    QString m_error;
};

// Creates (or replaces) the file and writes the BOF and format records; check isOpen().
std::unique_ptr<XlsFile> XlsBegin(const QString &fileName);
void XlsWriteFormat(XlsFile &file, const QString &text);
void XlsWriteInteger(XlsFile &file, quint16 row, quint16 col, quint16 value);
void XlsWriteNumber(XlsFile &file, quint16 row, quint16 col, double value);
void XlsWriteLabel(XlsFile &file, quint16 row, quint16 col, const QString &text);
// Writes EOF and closes; false (with file.errorString()) when the file could not be written.
bool XlsEnd(XlsFile &file);

// The GBK bytes of a text, at most maxBytes long, cut before a character that would not fit;
// characters GBK lacks become '?'.
QByteArray XlsGbkBytes(const QString &text, int maxBytes = 255);
