/*
 * Builds a BIFF2 stream record by record and sends it to disk in blocks. XlsBegin() writes the
 * opening records, the XlsWrite functions add formats and cells, and XlsEnd() adds the EOF record
 * and closes; that order is the file's layout and has to be kept. The bytes pass through
 * XlsFile::record(), which puts type and length in front and collects them until a block is full.
 * The first error stays in the XlsFile and later calls run on without writing, so a caller can
 * check once, at the end.
 */
#include "core/files/xlswriter.h"
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

// XlsBegin() writes the number of these entries as a literal 21, so adding or removing one means
// changing that count too.
const char *const kFormats[] = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "/\"$/\"#,##0_);//(/\"$/\"#,##0//)",
    "/\"$/\"#,##0_);[Red]//(/\"$/\"#,##0//)",
    "/\"$/\"#,##0.00_);//(/\"$/\"#,##0.00//)",
    "/\"$/\"#,##0.00_);[Red]//(/\"$/\"#,##0.00//)",
    "0%",
    "0.00%",
    "0.00E+00",
    "m/d/yy",
    "d//-mmm//-yy",
    "d//-mmm",
    "mmm//-yy",
    "h:mm// AM/PM",
    "h:mm:ss// AM/PM",
    "h:mm",
    "h:mm:ss",
    "m/d/yy// h:mm",
};
constexpr int kBufferSize = 1 << 16;

// One converter per thread: opening one costs far more than a label.
class GbkConverter
{
public:
    GbkConverter() : m_cd(iconv_open("GBK", "UTF-8")) {}
    ~GbkConverter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    // Converts until the input is used up or the next character does not fit. With 255 bytes and
    // two-byte characters, 127 of them go in (254 bytes) and the last byte stays unused.
    QByteArray convert(const QByteArray &utf8, int maxBytes)
    {
        QByteArray out(maxBytes, Qt::Uninitialized);
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            return QByteArray();
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char *in = const_cast<char *>(utf8.constData());
        size_t inLeft = size_t(utf8.size());
        char *dst = out.data();
        size_t outLeft = size_t(maxBytes);
        while (inLeft > 0) {
            if (iconv(m_cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
                break;
            if (errno == EILSEQ) {
                // a character GBK lacks: '?' for it, then skip its UTF-8 bytes
                if (outLeft == 0)
                    break;
                *dst++ = '?';
                --outLeft;
                // Steps over the lead byte and then the continuation bytes, which have the bit
                // pattern 10xxxxxx; for a three-byte character that makes three turns. Stopping
                // inside it would yield further '?' for the same character.
                do {
                    ++in;
                    --inLeft;
                } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
            } else {
                break;   // E2BIG: the next character does not fit whole; EINVAL cannot happen
            }
        }
        out.truncate(int(dst - out.data()));
        return out;
    }

private:
    iconv_t m_cd;
};

void putWord(char *p, quint16 v) { qToLittleEndian(v, p); }

// The length goes into one byte, so bytes may hold at most 255. With the 7-byte cell head that
// makes 7 + 1 + 255 = 263, which fits the 264 of buf.
void writeText(XlsFile &file, quint16 type, const char *head, int headSize, const QByteArray &bytes)
{
    char buf[8 + 256];
    if (headSize > 0)
        std::memcpy(buf, head, size_t(headSize));
    buf[headSize] = char(quint8(bytes.size()));
    std::memcpy(buf + headSize + 1, bytes.constData(), size_t(bytes.size()));
    file.record(type, buf, headSize + 1 + int(bytes.size()));
}

// Fills the first 7 bytes of a cell record; the value follows at offset 7, where the reader
// expects it.
void cellHead(char *p, quint16 row, quint16 col)
{
    putWord(p, row);
    putWord(p + 2, col);
    p[4] = p[5] = p[6] = 0;   // attributes: no protection, font 0, format 0, plain
}

}

QByteArray XlsGbkBytes(const QString &text, int maxBytes)
{
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1().left(maxBytes);
    // An iconv converter carries state and must not be shared by threads at work, hence one per
    // thread and no lock.
    thread_local GbkConverter conv;
    return conv.convert(text.toUtf8(), maxBytes);
}

// A failed open is not fatal: the message is kept, and records written afterwards are dropped in
// flush().
XlsFile::XlsFile(const QString &fileName) : m_file(fileName)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        m_error = m_file.errorString();
    // The buffer is below 65536 bytes before an append, and the largest text record takes 4 + 263
    // = 267, so the first block fills without reallocating.
    m_buffer.reserve(kBufferSize + 300);
}

// Closes a file that XlsEnd() did not. No EOF record is added here, and XlsBiff2Sheet::parse()
// refuses a stream without one.
XlsFile::~XlsFile()
{
    if (m_file.isOpen())
        close();
}

// The length field has 16 bits, so size must lie within 0 to 65535. data may be null when size is
// 0, as for EOF.
void XlsFile::record(quint16 type, const char *data, int size)
{
    char head[4];
    putWord(head, type);
    putWord(head + 2, quint16(size));
    m_buffer.append(head, 4);
    m_buffer.append(data, size);
    if (m_buffer.size() >= kBufferSize)
        flush();
}

// Clears the buffer even when nothing could be written, so that memory does not grow after an
// error.
void XlsFile::flush()
{
    if (!m_buffer.isEmpty() && m_file.isOpen() && m_error.isEmpty()) {
        if (m_file.write(m_buffer) != m_buffer.size())
            m_error = m_file.errorString();
    }
    m_buffer.clear();
}

bool XlsFile::close()
{
    flush();
    if (m_file.isOpen()) {
        // QFile::close() ignores a failure of its own flush, so the flush is done and checked
        // first. A second close() finds the file closed and gives the same answer again.
        if (!m_file.flush() && m_error.isEmpty())
            m_error = m_file.errorString();
        m_file.close();
        if (m_file.error() != QFileDevice::NoError && m_error.isEmpty())
            m_error = m_file.errorString();
    }
    return m_error.isEmpty();
}

// Never returns null, even when the file could not be opened.
std::unique_ptr<XlsFile> XlsBegin(const QString &fileName)
{
    auto file = std::make_unique<XlsFile>(fileName);
    const char bof[4] = {0x05, 0x00, 0x10, 0x00};
    file->record(0x0009, bof, 4);
    const char count[2] = {21, 0};
    file->record(0x001F, count, 2);
    for (const char *f : kFormats)
        writeText(*file, 0x001E, nullptr, 0, QByteArray(f));
    return file;
}

void XlsWriteFormat(XlsFile &file, const QString &text) { writeText(file, 0x001E, nullptr, 0, XlsGbkBytes(text)); }

// The value is an unsigned 16-bit number, 0 to 65535; negative, larger or fractional ones belong
// in XlsWriteNumber().
void XlsWriteInteger(XlsFile &file, quint16 row, quint16 col, quint16 value)
{
    char buf[9];
    cellHead(buf, row, col);
    putWord(buf + 7, value);
    file.record(0x0002, buf, 9);
}

void XlsWriteNumber(XlsFile &file, quint16 row, quint16 col, double value)
{
    char buf[15];
    cellHead(buf, row, col);
    qToLittleEndian(value, buf + 7);
    file.record(0x0003, buf, 15);
}

void XlsWriteLabel(XlsFile &file, quint16 row, quint16 col, const QString &text)
{
    char head[7];
    cellHead(head, row, col);
    writeText(file, 0x0004, head, 7, XlsGbkBytes(text));
}

// EOF must be the last record. The result also covers earlier failures, the opening of the file
// among them.
bool XlsEnd(XlsFile &file)
{
    file.record(0x000A, nullptr, 0);
    return file.close();
}
