/*
 * Reads a one-sheet BIFF2 stream in two stages: parse() walks the records once and notes where the
 * data of each cell lies, and textOf() turns those bytes into text when cellText() or cellAt()
 * asks. The index holds offsets, not values, so m_bytes has to stay as parse() stored it.
 * Code-page records set the Decoder during the walk, and since labels are decoded later, the last
 * such record rules the whole sheet. Cells may be read once parse() has returned true.
 */
#include "core/files/xlsreader.h"
#include "core/data/numbertext.h"
#include <QtEndian>
#include <cerrno>
#include <iconv.h>

namespace {

enum : quint16 {
    Blank = 0x0001,
    Integer = 0x0002,
    Number = 0x0003,
    Label = 0x0004,
    BoolErr = 0x0005,
    Bof = 0x0009,
    Eof = 0x000A,
    CodePage = 0x0042,
};

// The caller makes sure that two bytes are there; p need not be aligned.
quint16 word(const char *p) { return qFromLittleEndian<quint16>(p); }

}

// Bytes of a code page to text; GBK (936) unless the stream names another. One converter
// per sheet: opening one costs far more than a label.
class XlsBiff2Sheet::Decoder
{
public:
    ~Decoder() { reset(); }
    void setCodePage(int codePage)
    {
        // A converter opened for another code page is closed here; decode() opens the new one at
        // its next non-ASCII label.
        if (codePage != m_codePage) {
            reset();
            m_codePage = codePage;
        }
    }
    QString decode(const QByteArray &bytes)
    {
        // Pure ASCII labels bypass the converter, so a sheet with no other text never opens one.
        bool ascii = true;
        for (const char c : bytes)
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii)
            return QString::fromLatin1(bytes);
        if (m_codePage == 65001)
            return QString::fromUtf8(bytes);
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            // iconv takes the code page by name: 1252 becomes "CP1252".
            const QByteArray from = m_codePage == 936 ? QByteArrayLiteral("GBK") : "CP" + QByteArray::number(m_codePage);
            m_cd = iconv_open("UTF-8", from.constData());
            if (m_cd == reinterpret_cast<iconv_t>(-1))
                return QString::fromLatin1(bytes);
        }
        // Clears any conversion state an earlier label left behind.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char out[1024];   // a label holds at most 255 bytes, each at most 3 in UTF-8
        char *in = const_cast<char *>(bytes.constData());
        size_t inLeft = size_t(bytes.size());
        char *dst = out;
        size_t outLeft = sizeof out;
        // iconv() moves in and dst forward as it converts, so after an error in stands on the
        // offending byte and the loop resumes just behind it. EINVAL, a multibyte character cut
        // off by the end of the label, is handled the same way.
        while (inLeft > 0 && iconv(m_cd, &in, &inLeft, &dst, &outLeft) == size_t(-1)) {
            if ((errno != EILSEQ && errno != EINVAL) || outLeft == 0)
                break;
            // a byte the code page lacks: shown as '?'
            *dst++ = '?';
            --outLeft;
            ++in;
            --inLeft;
        }
        return QString::fromUtf8(out, dst - out);
    }

private:
    void reset()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
        m_cd = reinterpret_cast<iconv_t>(-1);
    }
    int m_codePage = 936;
    iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
};

namespace {

// A code outside the list reads as #N/A, so a cell flagged as an error is never shown empty.
QString errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    default:
        return QStringLiteral("#N/A");
    }
}

}

XlsBiff2Sheet::XlsBiff2Sheet() : m_decoder(std::make_unique<Decoder>()) {}

XlsBiff2Sheet::~XlsBiff2Sheet() = default;

bool XlsBiff2Sheet::looksLikeBiff2(const QByteArray &head)
{
    // Four header bytes plus at least four of data: the record type, then a length from 4 to 8.
    return head.size() >= 8 && word(head.constData()) == Bof && word(head.constData() + 2) >= 4
           && word(head.constData() + 2) <= 8;
}

// After false the index may hold some cells but is unfinished, so nothing should be read from it.
bool XlsBiff2Sheet::parse(const QByteArray &bytes)
{
    m_bytes = bytes;
    m_index = {};
    if (!looksLikeBiff2(bytes))
        return false;
    const char *p = bytes.constData();
    const qsizetype size = bytes.size();
    bool ended = false;
    // A turn needs a whole 4-byte header and moves pos on by at least 4, so the walk ends even
    // when records have no data.
    for (qsizetype pos = 0; pos + 4 <= size && !ended;) {
        const quint16 type = word(p + pos);
        const int len = word(p + pos + 2);
        const qsizetype data = pos + 4;
        pos = data + len;
        // This check is what allows the cases below to read up to len bytes from data.
        if (pos > size)
            return false;   // cut short
        // cells: row, column, three attribute bytes, then the value
        int need = 0;
        switch (type) {
        case Eof:
            ended = true;
            break;
        case CodePage:
            if (len >= 2)
                m_decoder->setCodePage(word(p + data) == 0x8000 ? 10000 : word(p + data));
            break;
        case Integer:
            need = 9;
            break;
        case Number:
            need = 15;
            break;
        case Label:
            // Byte 7 is the text length: a 5-byte label needs 8 + 5 = 13. When len is below 8 that
            // byte is not read, and the need of 8 rejects the record.
            need = len >= 8 ? 8 + quint8(p[data + 7]) : 8;
            break;
        case BoolErr:
            need = 9;
            break;
        default:
            break;   // blanks, formats, fonts and what else a writer adds
        }
        // Zero marks a record that is no cell, EOF included.
        if (need == 0)
            continue;
        if (len < need)
            return false;
        // Example: an Integer record with data 03 00 01 00, three attribute bytes and 2C 01 is row
        // 3, column 1, and later reads as 300 (0x012C).
        m_index.add({word(p + data), word(p + data + 2), qint32(data), type});
    }
    if (!ended)
        return false;   // no EOF record: the file was cut short
    m_index.finish();
    return true;
}

QString XlsBiff2Sheet::cellText(int row, int col) const
{
    const Cell *it = m_index.find(row, col);
    return it ? textOf(*it) : QString();
}

QString XlsBiff2Sheet::cellAt(int i, int *row, int *col) const
{
    // i runs from 0 to cellCount() - 1, and row and col must point to real variables.
    const Cell &c = m_index.cells().at(i);
    *row = c.row;
    *col = c.col;
    return textOf(c);
}

QString XlsBiff2Sheet::textOf(const Cell &c) const
{
    const char *d = m_bytes.constData() + c.offset;
    switch (c.type) {
    case Integer:
        return QString::number(word(d + 7));
    case Number:
        return GeneralNumberText(qFromLittleEndian<double>(d + 7));
    case Label:
        // fromRawData() gives a view into m_bytes without copying, which suffices because decode()
        // returns a string of its own.
        return m_decoder->decode(QByteArray::fromRawData(d + 8, quint8(d[7])));
    case BoolErr:
        // Byte 8 tells the two kinds apart: nonzero makes byte 7 an error code, zero makes it a
        // Boolean.
        return d[8] ? errorText(quint8(d[7])) : (d[7] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    default:
        return QString();
    }
}
