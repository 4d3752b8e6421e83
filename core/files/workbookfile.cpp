/*
 * Reads the first sheet of an .xls or .xlsx file as UTF-8 cell texts and packs such a sheet into
 * one flat block of bytes, the frame. WorkbookFile picks a reader by the file's first bytes; the
 * readers pass their cells to WorkbookFile::put, which counts them against the limits and hands
 * them to a sink, and done settles the result. The sink is the in-memory WorkbookCells or one that
 * wants its cells in order, such as WorkbookFrame::Writer; when it refuses a cell, the file is
 * read again into memory and handed over sorted. Writer::finish must come last, as it adds the row
 * index and the header, and WorkbookFrame::Sheet checks a whole frame before it looks up texts.
 */
#include "core/files/workbookfile.h"
#include "core/data/numbertext.h"
#include "core/files/xlsreader.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>
#include <QtEndian>
#include <cstring>
#include <freexl.h>
#include <minizip/unzip.h>
#include <algorithm>
#include <sys/mman.h>
#include <sys/stat.h>

bool WorkbookCells::put(int row, int col, QByteArrayView text)
{
    // The entry must be made before the text is appended, because the buffer's size at that moment
    // is where the text will start. Cells may come in any order: the index sorts them when it is
    // finished.
    m_index.add({row, col, quint32(m_texts.size()), quint32(text.size())});
    m_texts.append(text);
    return true;
}

void WorkbookCells::clear()
{
    m_texts = QByteArray();
    // A fresh index also resets its sorted flag and column count, so the next sheet starts with no
    // trace of the last one.
    m_index = {};
}

void WorkbookCells::reserve(qsizetype cells, qsizetype bytes)
{
    m_index.reserve(cells);
    m_texts.reserve(bytes);
}

QString WorkbookCells::text(int row, int col) const
{
    // The lookup relies on the row table that finishing the index builds, so cells are found only
    // after that. A blank cell gives a null string.
    const Cell *c = m_index.find(row, col);
    return c ? QString::fromUtf8(bytesOf(*c)) : QString();
}

// The shared strings of an .xlsx in UTF-8, in one buffer.
class WorkbookFile::SharedStrings
{
public:
    qsizetype size() const { return m_ends.size(); }
    qsizetype bytes() const { return m_texts.size(); }
    void append(QByteArrayView text)
    {
        m_texts.append(text);
        m_ends.append(quint32(m_texts.size()));
    }
    QByteArrayView at(qsizetype i) const
    {
        // Only ends are kept; a string starts where the one before it ended. After "ab", "" and
        // "cde" the ends are 2, 2 and 5, so string 2 is the bytes from 2 to 5 and string 1 is
        // empty. The index is not checked here: the caller has to keep it below size().
        const quint32 start = i > 0 ? m_ends[i - 1] : 0;
        return QByteArrayView(m_texts).sliced(start, m_ends[i] - start);
    }

private:
    QByteArray m_texts;
    QVector<quint32> m_ends;
};

namespace {

const QByteArray CfbfMagic = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
const QByteArray ZipMagic = QByteArrayLiteral("PK\x03\x04");

// An .xlsx protected by a password is a compound file holding the encrypted package.
bool isEncryptedPackage(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString name = QStringLiteral("EncryptedPackage");
    // Names inside a compound file are stored in UTF-16, so the stream's name is searched for as
    // UTF-16 bytes. The whole file is read for this, which openExcel97 asks for only after FreeXL
    // has refused the file.
    const QByteArray utf16(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
    return f.readAll().contains(utf16);
}

// ---- .xlsx

const int MaxRows = 1048576;
// Column XFD, the last of an .xlsx sheet: 24 * 676 + 6 * 26 + 4 = 16384. MaxRows is used beyond
// .xlsx as well, for the rows of a BIFF workbook and of a frame.
const int MaxColumns = 16384;
const qint64 MaxSmallPart = qint64(16) << 20;   // relationships and the workbook part

// An .xlsx package, opened with minizip.
class Package
{
public:
    explicit Package(const QString &fileName) : m_zip(unzOpen64(QFile::encodeName(fileName).constData())) {}
    ~Package()
    {
        if (m_zip)
            unzClose(m_zip);
    }
    bool isOpen() const { return m_zip != nullptr; }

    // Makes the part the current one; false when it is missing.
    bool locate(const QString &name, quint64 *size)
    {
        unz_file_info64 info;
        // The zip handle has one current part, and this call moves it. A part being streamed must
        // therefore be closed before another is located. The size handed out is what the package
        // declares, not a measured one.
        if (!m_zip || unzLocateFile(m_zip, name.toUtf8().constData(), 2 /* any case */) != UNZ_OK
            || unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        *size = info.uncompressed_size;
        return true;
    }

    // A part's bytes; false when it is missing or damaged, or larger than `limit` (then
    // `tooLarge` is set; nothing larger is unpacked, whatever the package says of its size).
    bool read(const QString &name, QByteArray *out, qint64 limit = MaxSmallPart, bool *tooLarge = nullptr)
    {
        out->clear();
        quint64 size = 0;
        if (!locate(name, &size))
            return false;
        if (size > quint64(limit)) {
            if (tooLarge)
                *tooLarge = true;
            return false;
        }
        if (unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        // The buffer gets the declared size, already known to be within the limit, and the loop
        // asks for no more than what is still free in it. An empty part skips the loop and counts
        // as whole, since n and got both stay 0.
        out->resize(qsizetype(size));
        qsizetype got = 0;
        int n = 0;
        while (got < out->size() && (n = unzReadCurrentFile(m_zip, out->data() + got, unsigned(out->size() - got))) > 0)
            got += n;
        // A negative n is an unpacking error and a short count a part that ended early; either way
        // the bytes are not to be used.
        const bool whole = n >= 0 && got == out->size();
        // closing checks the CRC once everything was read
        return unzCloseCurrentFile(m_zip) == UNZ_OK && whole;
    }

    // Opens the part for streaming; false when it is missing or cannot be opened.
    bool open(const QString &name, quint64 *size) { return locate(name, size) && unzOpenCurrentFile(m_zip) == UNZ_OK; }
    unzFile handle() const { return m_zip; }

private:
    unzFile m_zip;
};

// The part a package has open, unpacked as it is read and never past `limit` bytes, whatever
// the package says of its size: a sheet is parsed as it streams and never held whole.
class PartDevice : public QIODevice
{
public:
    // Expects the part to be opened already with Package::open and takes over closing it. It must
    // go before the Package, whose handle it borrows.
    PartDevice(Package &zip, qint64 limit) : m_zip(zip.handle()), m_limit(limit)
    {
        QIODevice::open(ReadOnly | Unbuffered);
    }
    ~PartDevice() override
    {
        // Closes the part when reading was given up before finish, so that the handle is free for
        // the next part. After finish the flag prevents a second close.
        if (!m_closed)
            unzCloseCurrentFile(m_zip);
    }
    bool isSequential() const override { return true; }
    bool overLimit() const { return m_over; }
    // Reads what the parser left and closes the part: false when it is damaged (closing
    // checks the CRC once everything was read) or longer than the limit.
    bool finish()
    {
        // An XML reader can stop before the last bytes of the part, and the CRC is checked only
        // when everything was unpacked. The rest is therefore read and thrown away, still under
        // the limit.
        char buffer[16384];
        while (!m_ended && readData(buffer, sizeof buffer) > 0) {
        }
        m_closed = true;
        return unzCloseCurrentFile(m_zip) == UNZ_OK && m_ended && !m_damaged && !m_over;
    }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        if (m_ended)
            return 0;
        if (m_over || m_damaged)
            return -1;
        // Once the limit is used up, a single probe byte tells a part that ends exactly there from
        // a longer one. With a limit of 100, after 100 bytes the probe returns 0 and the part has
        // ended, or 1 and it is over the limit. One call unpacks at most 1 MiB.
        const qint64 room = m_limit - m_read;
        char probe;
        const int n = room > 0 ? unzReadCurrentFile(m_zip, data, unsigned(std::min<qint64>({max, room, 1 << 20})))
                               : unzReadCurrentFile(m_zip, &probe, 1);
        if (n < 0) {
            m_damaged = true;
            return -1;
        }
        if (n == 0) {
            m_ended = true;
            return 0;
        }
        if (room <= 0) {
            m_over = true;
            return -1;
        }
        m_read += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile m_zip;
    qint64 m_limit, m_read = 0;
    bool m_over = false, m_damaged = false, m_ended = false, m_closed = false;
};

// A relationship target relative to the part that names it ("xl/workbook.xml" and
// "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml").
QString resolvePart(const QString &fromPart, const QString &target)
{
    // A target with a leading slash counts from the package root, and the slash goes because zip
    // entries are named without it. For the others cleanPath also folds "..":
    // "xl/worksheets/sheet1.xml" with "../media/a.png" gives "xl/media/a.png".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    const int slash = fromPart.lastIndexOf(QLatin1Char('/'));
    return QDir::cleanPath(fromPart.left(slash + 1) + target);
}

// The relationships of a part (the package itself for an empty name): id -> (type, target).
struct Relation {
    QString type, target;
};
QHash<QString, Relation> relations(Package &zip, const QString &part)
{
    QHash<QString, Relation> out;
    // The relationships of "xl/workbook.xml" are in "xl/_rels/workbook.xml.rels", and those of the
    // package, with an empty name, in "_rels/.rels". A part without such a file has an empty map,
    // which is no error here.
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    const QString relsName =
        part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    QByteArray bytes;
    if (!zip.read(relsName, &bytes))
        return out;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = xml.attributes();
            out.insert(a.value(QLatin1String("Id")).toString(),
                       {a.value(QLatin1String("Type")).toString(),
                        resolvePart(part, a.value(QLatin1String("Target")).toString())});
        }
    }
    return out;
}

QString relationOfType(const QHash<QString, Relation> &rels, QLatin1String typeEnd)
{
    // Only the end of the type is compared, because the namespace in front of it differs between
    // the transitional and the strict form of the format.
    for (const Relation &r : rels)
        if (r.type.endsWith(typeEnd))
            return r.target;
    return QString();
}

// TooDeep and TooLong are kept apart from Malformed because the callers report them as an exceeded
// limit and not as an unreadable file.
enum class Read { Ok, Malformed, TooDeep, TooLong };

// The text of a string item (<si> or <is>, the reader on its start element): its <t> runs,
// also those in runs nested inside runs, phonetic runs left out. A loop with a count of the
// open runs, not a call per level, so no nesting can exhaust the stack; past `maxDepth`
// levels the item is refused.
Read richText(QXmlStreamReader &xml, int maxDepth, qsizetype maxChars, QString *text)
{
    text->clear();
    // Reading a <t> or skipping an element consumes its end tag as well, so the end tags met in
    // this loop belong to <r> or to the item itself. In <si><r><t>a</t></r></si> the run raises
    // depth to 1, its end lowers it to 0, and the end of <si>, met at 0, finishes the item.
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView n = xml.name();
            if (n == QLatin1String("t")) {
                text->append(xml.readElementText());
                // Checked after each piece, so an item of many runs stops growing soon after it
                // passes the limit. The count is in UTF-16 units; the byte count is left to the
                // caller.
                if (text->size() > maxChars)
                    return Read::TooLong;
            } else if (n == QLatin1String("r")) {
                if (++depth > maxDepth)
                    return Read::TooDeep;
            } else {
                xml.skipCurrentElement();   // rPh, phoneticPr, rPr
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth-- == 0)
                return Read::Ok;
            break;
        default:
            break;
        }
    }
    // Reached when the XML ends or breaks before the item is closed.
    return Read::Malformed;
}

bool parseRef(QStringView ref, int *row, int *col)
{
    // The letters are a number in base 26 with A as 1, the digits a row from 1. "AB12" gives c = 1
    // * 26 + 2 = 28 and r = 12, so column 27 and row 11 from 0. On failure row and col keep their
    // old values.
    int c = 0, r = 0, i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Tested after each letter, and the row after each digit, so a very long reference is
        // refused before the number can overflow.
        if (c > MaxColumns)
            return false;
    }
    // Letters alone or digits alone are no cell reference.
    if (i == 0 || i == ref.size())
        return false;
    for (; i < ref.size(); ++i) {
        if (!ref[i].isDigit())
            return false;
        r = r * 10 + ref[i].digitValue();
        if (r > MaxRows)
            return false;
    }
    if (r == 0)
        return false;
    *row = r - 1;
    *col = c - 1;
    return true;
}

enum class CellType { Number, Shared, Inline, Boolean, Text };

CellType cellType(QStringView t)
{
    // A cell without a type attribute is a number by the format's default.
    if (t.isEmpty() || t == QLatin1String("n"))
        return CellType::Number;
    if (t == QLatin1String("s"))
        return CellType::Shared;
    if (t == QLatin1String("inlineStr"))
        return CellType::Inline;
    if (t == QLatin1String("b"))
        return CellType::Boolean;
    return CellType::Text;   // str (a formula's text), e (an error), d (an ISO date)
}

// A number written in plain decimals with at most 15 significant digits is its own general
// format once its redundant zeros go ("13812345678.0" → "13812345678"); false for others.
bool plainDecimal(const QString &v, QString *out)
{
    const QChar *p = v.constData();
    const qsizetype n = v.size();
    qsizetype i = 0;
    const bool negative = n > 0 && p[0] == QLatin1Char('-');
    if (negative)
        ++i;
    const auto digits = [&] {
        while (i < n && p[i].unicode() >= '0' && p[i].unicode() <= '9')
            ++i;
        return i;
    };
    // intStart must be taken before digits() runs, since the lambda moves i forward and returns
    // the place where the digits stop.
    const qsizetype intStart = i, intEnd = digits();
    qsizetype fracStart = intEnd, fracEnd = intEnd;
    if (i < n && p[i] == QLatin1Char('.')) {
        fracStart = ++i;
        fracEnd = digits();
    }
    // Anything left over, such as an exponent, a plus sign or a blank, is no plain decimal, nor is
    // a text without digits. ".5" does pass and comes out as "0.5".
    if (i != n || (intEnd == intStart && fracEnd == fracStart))
        return false;
    // From here a and b mark what stays: the integer part without leading zeros and the fraction
    // without trailing ones. "0012.3400" keeps "12" and "34" and becomes "12.34".
    qsizetype a = intStart, b = fracEnd;
    while (a < intEnd && p[a] == QLatin1Char('0'))
        ++a;
    while (b > fracStart && p[b - 1] == QLatin1Char('0'))
        --b;
    qsizetype first = a < intEnd ? a : fracStart;   // first significant digit
    if (a == intEnd)
        while (first < b && p[first] == QLatin1Char('0'))
            ++first;
    // Zeros between significant digits count, those in front do not: "100.5" has 4 significant
    // digits, and "0.00120" has 2, from the first nonzero digit up to the trimmed end.
    const qsizetype significant = a < intEnd ? (intEnd - a) + (b - fracStart) : b - first;
    // A double holds 15 decimal digits reliably; longer numbers go back to the caller, which
    // rounds them through a double.
    if (significant > 15)
        return false;
    // Returning before the sign is written makes "-0.0" a plain "0".
    if (significant == 0) {
        *out = QStringLiteral("0");
        return true;
    }
    QString s;
    s.reserve(n);
    if (negative)
        s += QLatin1Char('-');
    if (a < intEnd)
        s.append(p + a, intEnd - a);
    else
        s += QLatin1Char('0');
    if (b > fracStart) {
        s += QLatin1Char('.');
        s.append(p + fracStart, b - fracStart);
    }
    *out = s;
    return true;
}

// The cell's text in UTF-8: a shared string as it is kept, others converted into `scratch`.
QByteArrayView xlsxCellText(CellType type, const QString &v, const QString &inlineText,
                            const WorkbookFile::SharedStrings &shared, QByteArray *scratch, bool *ok)
{
    // The view returned points into the shared strings, a literal or scratch, so it has to be used
    // before scratch changes again. ok is set to false on an error and otherwise left alone; the
    // caller must pass it in as true.
    if (type == CellType::Shared) {
        bool isInt = false;
        const int i = v.toInt(&isInt);
        // An index that is no number or lies outside the table makes the sheet unreadable instead
        // of yielding a blank cell.
        if (!isInt || i < 0 || i >= shared.size()) {
            *ok = false;
            return {};
        }
        return shared.at(i);
    }
    if (type == CellType::Inline) {
        *scratch = inlineText.toUtf8();
        return *scratch;
    }
    if (type == CellType::Boolean)
        return v.trimmed() == QLatin1String("1") ? QByteArrayView("TRUE") : QByteArrayView("FALSE");
    if (type == CellType::Text) {
        *scratch = v.toUtf8();
        return *scratch;
    }
    if (v.isEmpty())
        return {};
    QString plain;
    // Plain decimals skip the way through a double, which saves time and keeps their digits.
    // Others, such as "1.5E3", are converted and written by GeneralNumberText.
    if (!plainDecimal(v, &plain)) {
        bool isNumber = false;
        const double d = v.toDouble(&isNumber);
        if (!isNumber) {
            *ok = false;
            return {};
        }
        plain = GeneralNumberText(d);
    }
    *scratch = plain.toLatin1();   // digits, sign and point
    return *scratch;
}

}

WorkbookFile::WorkbookFile(const WorkbookLimits &limits) : m_limits(limits) {}

WorkbookFile::~WorkbookFile() = default;

void WorkbookFile::start(CellSink *sink)
{
    // Needed before each reading, also the second one of the same file, as counts and flags of the
    // first would spoil it. The last row and column start at -1, so that adding 1 gives a size of
    // 0 for an empty sheet. A sink other than m_cells is not cleared here.
    m_sink = sink;
    m_cells.clear();
    m_kind = Kind::None;
    m_failure = Failure::None;
    m_excess = {};
    m_rowCount = m_columnCount = 0;
    m_seenCells = m_seenBytes = 0;
    m_lastRow = m_lastCol = -1;
    m_over = WorkbookExcess::What::None;
    m_outOfOrder = false;
}

bool WorkbookFile::fail(Failure f)
{
    // Returns false in every case, so a caller can end with "return fail(...)". Cells kept in
    // memory are dropped, so a failure shows no half sheet; m_excess stays, because tooLarge fills
    // it just before.
    m_kind = Kind::None;
    m_failure = f;
    m_rowCount = m_columnCount = 0;
    m_cells.clear();
    return false;
}

bool WorkbookFile::tooLarge(WorkbookExcess::What what, qint64 found, qint64 limit)
{
    // Records how far the cells reached before the sheet was given up. A found of 0 is passed
    // where the true size is not known.
    m_excess = {what, found, limit, m_lastRow + 1, m_lastCol + 1};
    return fail(Failure::TooLarge);
}

bool WorkbookFile::put(int row, int col, QByteArrayView text)
{
    // Blank texts are neither counted nor passed on, so formatted but empty cells do not widen the
    // sheet. False is returned for one reason only: the sink refused the cell's place.
    if (text.isEmpty())
        return true;
    // past a limit the sheet is still counted, so the message can say how large it is
    ++m_seenCells;
    m_seenBytes += text.size();
    m_lastRow = qMax(m_lastRow, row);
    m_lastCol = qMax(m_lastCol, col);
    if (m_over != WorkbookExcess::What::None)
        return true;
    // A sheet with exactly as many cells as the limit passes. The first cell beyond it sets
    // m_over, and from then on the sink gets nothing more.
    if (m_seenCells > m_limits.cells) {
        m_over = WorkbookExcess::What::Cells;
        return true;
    }
    if (m_seenBytes > m_limits.textBytes) {
        m_over = WorkbookExcess::What::TextBytes;
        return true;
    }
    if (!m_sink->put(row, col, text)) {
        m_outOfOrder = true;
        return false;
    }
    return true;
}

bool WorkbookFile::done(Kind kind, int rows, int columns)
{
    // The limits that put noticed are reported only here, once the whole sheet has been counted
    // and the totals are final.
    if (m_over == WorkbookExcess::What::Cells)
        return tooLarge(m_over, m_seenCells, m_limits.cells);
    if (m_over == WorkbookExcess::What::TextBytes)
        return tooLarge(m_over, m_seenBytes, m_limits.textBytes);
    // Sorts the cells and builds the row table that lookups need. Another sink finishes its own
    // data.
    if (m_sink == &m_cells)
        m_cells.finish();
    m_kind = kind;
    // -1: as far as the cells go
    m_rowCount = rows < 0 ? m_lastRow + 1 : rows;
    m_columnCount = columns < 0 ? m_lastCol + 1 : columns;
    return true;
}

bool WorkbookFile::open(const QString &fileName) { return open(fileName, &m_cells); }

bool WorkbookFile::open(const QString &fileName, CellSink *sink)
{
    start(sink);
    // A false without m_outOfOrder has its cause in m_failure already. The in-memory sink accepts
    // cells in any order, so with it this line returns in all cases.
    if (openFile(fileName) || !m_outOfOrder)
        return m_failure == Failure::None;
    // cells out of order for a sink that takes them in order: read into memory, then hand
    // them over sorted
    sink->clear();
    // The second pass reads the file from its start with all counts reset. Afterwards the cells
    // are sorted with one per place, which is the order the sink asked for, and the memory copy is
    // given up.
    start(&m_cells);
    const bool ok = openFile(fileName);
    m_sink = sink;
    if (ok) {
        for (const WorkbookCells::Cell &c : m_cells.cells())
            sink->put(c.row, c.col, m_cells.bytesOf(c));
        m_cells.clear();
    }
    return ok;
}

bool WorkbookFile::openFile(const QString &fileName)
{
    // a regular file of a bounded size: no device, no pipe that never ends
    struct stat st;
    // Checked before opening, because opening a pipe can block until something writes to it. stat
    // follows links, so a link to a regular file is accepted.
    const QByteArray local = QFile::encodeName(fileName);
    if (::stat(local.constData(), &st) != 0)
        return fail(Failure::NotFound);
    if (!S_ISREG(st.st_mode))
        return fail(Failure::Unreadable);
    if (st.st_size > m_limits.fileBytes)
        return tooLarge(WorkbookExcess::What::FileBytes, st.st_size, m_limits.fileBytes);
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(Failure::CannotOpen);
    // The content decides, not the extension, so an .xlsx saved under an .xls name still opens.
    const QByteArray head = f.read(8);
    if (head.startsWith(CfbfMagic))
        return openExcel97(fileName);
    if (head.startsWith(ZipMagic))
        return openXlsx(fileName);
    if (XlsBiff2Sheet::looksLikeBiff2(head)) {
        // The first 8 bytes were consumed by the look at the head, and the parser needs the file
        // from its beginning.
        f.seek(0);
        return openOwnXls(f.readAll());
    }
    return fail(Failure::Unreadable);
}

bool WorkbookFile::openExcel97(const QString &fileName)
{
    // Closes the workbook on each of the many returns below.
    struct Handle {
        const void *h = nullptr;
        ~Handle()
        {
            if (h)
                freexl_close(h);
        }
    } xls;
    // A password-protected .xlsx is also a compound file, but holds no .xls workbook. Searching
    // for its package name lets the user hear of the password instead of an unreadable file.
    if (freexl_open(QFile::encodeName(fileName).constData(), &xls.h) != FREEXL_OK)
        return fail(isEncryptedPackage(fileName) ? Failure::Encrypted : Failure::Unreadable);
    unsigned int info = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return fail(Failure::Encrypted);
    if (freexl_get_info(xls.h, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        return fail(Failure::NoSheet);
    unsigned int rows = 0;
    unsigned short columns = 0;
    // Index 0 is the first sheet, the one openXlsx takes as well.
    if (freexl_select_active_worksheet(xls.h, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(xls.h, &rows, &columns) != FREEXL_OK)
        return fail(Failure::Unreadable);
    if (rows > unsigned(MaxRows))
        return fail(Failure::Unreadable);
    // Booleans come as 1/0 and dates as FreeXL writes them ("yyyy-mm-dd")
    QByteArray number;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.h, r, c, &v) != FREEXL_OK)
                continue;
            QByteArrayView text;
            switch (v.type) {
            case FREEXL_CELL_INT:
                // text is only a view, so the digits must live in number, declared outside the
                // loop, until put has passed them on.
                number = QByteArray::number(v.value.int_value);
                text = number;
                break;
            case FREEXL_CELL_DOUBLE:
                number = GeneralNumberText(v.value.double_value).toLatin1();
                text = number;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = QByteArrayView(v.value.text_value);
                break;
            default:
                // This continues the column loop, so cells without a value are passed over without
                // reaching put.
                continue;
            }
            if (!put(int(r), c, text))
                return false;
        }
    // The size comes from the sheet's own dimensions, so blank rows and columns at its edge count,
    // unlike in an .xlsx.
    return done(Kind::Excel97, int(rows), columns);
}

bool WorkbookFile::openOwnXls(const QByteArray &bytes)
{
    if (m_sink == &m_cells)
        start(&m_cells);
    XlsBiff2Sheet own;
    if (!own.parse(bytes))
        return fail(Failure::Unreadable);
    // cell by cell, not row by column: one cell at row and column 65535 is a sparse sheet
    for (int i = 0; i < own.cellCount(); ++i) {
        int r = 0, c = 0;
        const QString text = own.cellAt(i, &r, &c);
        // False means that the sink wants the cells in order; no failure is set, and open starts
        // over through memory.
        if (!put(r, c, text.toUtf8()))
            return false;
    }
    return done(Kind::OwnXls, own.rowCount(), own.columnCount());
}

bool WorkbookFile::openXlsx(const QString &fileName)
{
    Package zip(fileName);
    if (!zip.isOpen())
        return fail(Failure::Unreadable);

    // package -> workbook -> its first sheet and the shared strings
    QString workbook = relationOfType(relations(zip, QString()), QLatin1String("/officeDocument"));
    // Without a usable relationship the customary name is tried before giving up.
    if (workbook.isEmpty())
        workbook = QStringLiteral("xl/workbook.xml");
    QByteArray bytes;
    if (!zip.read(workbook, &bytes))
        return fail(Failure::Unreadable);
    QString firstSheetId;
    {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd() && firstSheetId.isEmpty()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
                for (const QXmlStreamAttribute &a : xml.attributes())
                    if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                        firstSheetId = a.value().toString();
        }
        if (xml.hasError() && firstSheetId.isEmpty())
            return fail(Failure::Unreadable);
    }
    if (firstSheetId.isEmpty())
        return fail(Failure::NoSheet);
    const QHash<QString, Relation> rels = relations(zip, workbook);
    const QString sheetPart = rels.value(firstSheetId).target;

    // each part is streamed up to its limit: a part that says it is larger is refused unread
    SharedStrings shared;
    const QString sharedPart = relationOfType(rels, QLatin1String("/sharedStrings"));
    quint64 size = 0;
    // Shared strings are optional. Without them the table stays empty, and a cell that refers to
    // it makes the sheet unreadable.
    if (!sharedPart.isEmpty() && zip.locate(sharedPart, &size)) {
        if (size > quint64(m_limits.partBytes))
            return tooLarge(WorkbookExcess::What::PartBytes, qint64(size), m_limits.partBytes);
        if (!zip.open(sharedPart, &size))
            return fail(Failure::Unreadable);
        PartDevice part(zip, m_limits.partBytes);
        const bool read = readSharedStrings(&part, &shared);
        // Asked before the reader's own result: running into the limit breaks the XML, which the
        // reader reports as unreadable, and tooLarge replaces that with the real cause.
        if (part.overLimit())
            return tooLarge(WorkbookExcess::What::PartBytes, 0, m_limits.partBytes);
        if (!read)
            return false;
        if (!part.finish())
            return fail(Failure::Unreadable);
    }

    if (sheetPart.isEmpty() || !zip.locate(sheetPart, &size))
        return fail(Failure::Unreadable);
    if (size > quint64(m_limits.sheetBytes))
        return tooLarge(WorkbookExcess::What::SheetBytes, qint64(size), m_limits.sheetBytes);
    if (!zip.open(sheetPart, &size))
        return fail(Failure::Unreadable);
    // room for what a sheet of this size holds, so the lists seldom move
    if (m_sink == &m_cells) {
        // Guesses one cell for 64 bytes of XML and one byte of text for 16. A sheet of 1 MiB
        // reserves 16384 cells and 65536 bytes; beyond 64 MiB the reservation grows no further.
        const qsizetype likely = qsizetype(qMin<quint64>(size, quint64(64) << 20));
        m_cells.reserve(likely / 64, likely / 16);
    }
    PartDevice part(zip, m_limits.sheetBytes);
    const bool read = readSheet(&part, shared);
    // Must come before the other checks, which would record a failure and keep open from trying
    // again through memory.
    if (m_outOfOrder)
        return false;
    if (part.overLimit())
        return tooLarge(WorkbookExcess::What::SheetBytes, 0, m_limits.sheetBytes);
    if (!read)
        return false;
    if (!part.finish())
        return fail(Failure::Unreadable);
    // The size is taken from the cells found, as the sheet's own statement of its dimensions is
    // not read.
    return done(Kind::Xlsx, -1, -1);
}

bool WorkbookFile::openXlsxParts(QIODevice *sharedStrings, QIODevice *sheet)
{
    start(&m_cells);
    SharedStrings shared;
    // A null device means a workbook without shared strings. The parts come unpacked, so the size
    // limits on parts play no role on this path.
    if (sharedStrings && !readSharedStrings(sharedStrings, &shared))
        return false;
    if (!readSheet(sheet, shared))
        return false;
    return done(Kind::Xlsx, -1, -1);
}

bool WorkbookFile::readSharedStrings(QIODevice *part, SharedStrings *shared)
{
    QXmlStreamReader xml(part);
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("si"))
            continue;
        if (shared->size() >= m_limits.sharedStrings)
            return tooLarge(WorkbookExcess::What::SharedStrings, 0, m_limits.sharedStrings);
        // The budget is what earlier strings left over. A UTF-16 unit takes at least one byte in
        // UTF-8, so too many units are surely too many bytes; the exact count follows after
        // conversion.
        const Read r = richText(xml, m_limits.depth, m_limits.textBytes - shared->bytes(), &text);
        if (r == Read::TooDeep)
            return tooLarge(WorkbookExcess::What::Depth, 0, m_limits.depth);
        if (r == Read::TooLong)
            return tooLarge(WorkbookExcess::What::TextBytes, 0, m_limits.textBytes);
        if (r != Read::Ok)
            return fail(Failure::Unreadable);
        const QByteArray utf8 = text.toUtf8();
        if (shared->bytes() + utf8.size() > m_limits.textBytes)
            return tooLarge(WorkbookExcess::What::TextBytes, 0, m_limits.textBytes);
        // Empty strings are added too, since cells refer to strings by position and a gap would
        // shift those that follow.
        shared->append(utf8);
    }
    if (xml.hasError())
        return fail(Failure::Unreadable);
    return true;
}

bool WorkbookFile::readSheet(QIODevice *part, const SharedStrings &shared)
{
    QXmlStreamReader xml(part);
    int row = -1, col = -1;
    bool ok = true;
    QString v, inlineText;
    QByteArray scratch;
    while (ok && !xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (name == QLatin1String("row")) {
            // rows and cells without references follow the one before
            bool isInt = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&isInt);
            // A row number that is missing, unreadable or out of range is replaced by the one
            // after the previous row. The column goes back to -1, so that a first cell without a
            // reference lands in column 0.
            row = isInt && r > 0 && r <= MaxRows ? r - 1 : row + 1;
            col = -1;
            if (row >= MaxRows)
                ok = false;
        } else if (name == QLatin1String("c")) {
            const QXmlStreamAttributes a = xml.attributes();
            const QStringView ref = a.value(QLatin1String("r"));
            if (ref.isEmpty()) {
                ++col;
                // Refuses a cell that comes before any row, and one past the last column.
                if (row < 0 || col >= MaxColumns)
                    ok = false;
            } else {
                // Sets the row as well as the column, so a cell's own reference outweighs that of
                // its row, and cells without one continue from there.
                ok = parseRef(ref, &row, &col);
            }
            const CellType type = cellType(a.value(QLatin1String("t")));
            v.clear();
            inlineText.clear();
            // A cell that carries only a style has no value and is left out. Passed on, a shared
            // one would fail on its empty index and spoil the whole sheet.
            bool hasValue = false;
            // Stops at the end of the cell. Each branch has to consume its child completely, or
            // the next step would enter that child instead of moving to its neighbour.
            while (ok && xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    v = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    const Read r = richText(xml, m_limits.depth, m_limits.textBytes, &inlineText);
                    if (r == Read::TooDeep)
                        return tooLarge(WorkbookExcess::What::Depth, 0, m_limits.depth);
                    if (r == Read::TooLong)
                        return tooLarge(WorkbookExcess::What::TextBytes, 0, m_limits.textBytes);
                    ok = r == Read::Ok;
                    hasValue = true;
                } else {
                    xml.skipCurrentElement();   // formula, extensions
                }
            }
            if (ok && hasValue) {
                const QByteArrayView text = xlsxCellText(type, v, inlineText, shared, &scratch, &ok);
                // No failure is recorded here: the cell is valid, merely out of order for the
                // sink.
                if (ok && !put(row, col, text))
                    return false;
            }
        }
    }
    if (!ok || xml.hasError())
        return fail(Failure::Unreadable);
    return true;
}

// ---- the frame

namespace {
const QByteArray FrameStart = QByteArrayLiteral("QMWB");
const QByteArray FrameEnd = QByteArrayLiteral("END.");
const QByteArray SharedStart = QByteArrayLiteral("QMSH");
// These are the highest values Sheet::open accepts for the three code bytes of a header. An
// enumerator added beyond one of them needs the constant moved, or its frames are refused.
const int MaxFailure = int(WorkbookFile::Failure::TooLarge);
const int MaxKind = int(WorkbookFile::Kind::Xlsx);
const int MaxWhat = int(WorkbookExcess::What::Memory);
const int MaxFrameColumns = 65536;   // BIFF2 columns go to 65535
using WorkbookFrame::HeaderBytes;
// A file mapping must begin at a multiple of the page size, which multiples of 8 MiB satisfy.
const qsizetype Window = qsizetype(8) << 20;
const qsizetype MaxFrame = qsizetype(0xFFFFFFF0);   // offsets are 32-bit

void putWord(char *at, quint32 v) { qToLittleEndian(v, at); }
quint32 wordAt(const char *p) { return qFromLittleEndian<quint32>(p); }
quint32 halfAt(const char *p) { return qFromLittleEndian<quint16>(p); }

// A row block's cell records come in one of three forms, named by the top bits of its count:
// (column, end) in 32 bits each; in 16 bits each when the row's texts are under 64 KiB; or,
// when its cells stand side by side, the first column and then each end in 16 bits. Most
// rows of a long list are the last form: 2 bytes a cell instead of 8.
enum RowForm : quint32 { Wide = 0, Narrow = 1, Dense = 2 };
// The low 30 bits of a block's first word are the number of cells, the top 2 the form.
constexpr quint32 CountBits = 0x3FFFFFFF;
constexpr int FormShift = 30;

struct RowCells {
    const char *p = nullptr;   // the records, after the count
    quint32 n = 0;
    quint32 form = Wide;
    qint64 bytes = 0;   // of the records
    // Cell i's column. The dense form stores just the first column: with 3 stored, cell 2 is in
    // column 5.
    quint32 col(quint32 i) const
    {
        return form == Wide     ? wordAt(p + 8 * qsizetype(i))
               : form == Narrow ? halfAt(p + 4 * qsizetype(i))
                                : halfAt(p) + i;
    }
    // Where cell i's text ends, counted from the start of the row's texts; it begins at the end of
    // cell i - 1, or at 0. Dense cells in columns 3 and 4 with "ab" and "c" are stored as 3, 2, 3.
    quint32 end(quint32 i) const
    {
        return form == Wide     ? wordAt(p + 8 * qsizetype(i) + 4)
               : form == Narrow ? halfAt(p + 4 * qsizetype(i) + 2)
                                : halfAt(p + 2 + 2 * qsizetype(i));
    }
};

// The block whose count word is at `at`; false for a form that is none.
bool rowCellsAt(const char *base, qint64 at, RowCells *out)
{
    // Four readable bytes at this place are the caller's duty, as is checking that the records
    // fit. Their length is worked out in 64 bits, so a huge count cannot wrap around.
    const quint32 word = wordAt(base + at);
    out->n = word & CountBits;
    out->form = word >> FormShift;
    out->p = base + at + 4;
    switch (out->form) {
    case Wide:
        out->bytes = qint64(out->n) * 8;
        return true;
    case Narrow:
        out->bytes = qint64(out->n) * 4;
        return true;
    case Dense:
        out->bytes = 2 + qint64(out->n) * 2;
        return true;
    default:
        return false;
    }
}

QByteArray header(int failure, int kind, int what, quint32 rows, quint32 columns)
{
    // Bytes not set here stay zero. From byte 16 on, the callers add either the counts of a sheet
    // or the two sizes of a failure.
    QByteArray h(HeaderBytes, '\0');
    std::memcpy(h.data(), FrameStart.constData(), 4);
    h[4] = char(failure);
    h[5] = char(kind);
    h[6] = char(what);
    putWord(h.data() + 8, rows);
    putWord(h.data() + 12, columns);
    return h;
}
}

WorkbookFrame::Writer::Writer(QByteArray *out) : m_bytes(out), m_capacity(MaxFrame) { out->clear(); }

// The capacity is cut to what 32-bit offsets can reach. The destructor unmaps the window but
// leaves the descriptor open, so closing it stays with the caller.
WorkbookFrame::Writer::Writer(int fd, qsizetype capacity) : m_fd(fd), m_capacity(qMin(capacity, MaxFrame)) {}

WorkbookFrame::Writer::~Writer()
{
    if (m_window)
        munmap(m_window, size_t(m_windowSize));
}

bool WorkbookFrame::Writer::mapWindow(qsizetype at)
{
    if (m_window)
        munmap(m_window, size_t(m_windowSize));
    // Reset before mapping, so that a failed mmap does not leave the old address to be unmapped a
    // second time. For a write at 9 MiB the window starts at 8 MiB and ends at the capacity if
    // that comes first.
    m_window = nullptr;
    m_windowAt = at - at % Window;
    m_windowSize = qMin(Window, m_capacity - m_windowAt);
    void *map = mmap(nullptr, size_t(m_windowSize), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, off_t(m_windowAt));
    if (map == MAP_FAILED)
        return false;
    m_window = static_cast<char *>(map);
    return true;
}

bool WorkbookFrame::Writer::writeAt(qsizetype at, const char *p, qsizetype n)
{
    // Writes at a given place without moving m_pos, which lets end put the header at 0 after
    // everything else.
    if (at + n > m_capacity) {
        m_full = true;
        return false;
    }
    if (m_bytes) {
        if (m_bytes->size() < at + n)
            m_bytes->resize(at + n);
        std::memcpy(m_bytes->data() + at, p, size_t(n));
        return true;
    }
    while (n > 0) {
        if ((!m_window || at < m_windowAt || at >= m_windowAt + m_windowSize) && !mapWindow(at)) {
            m_full = true;
            return false;
        }
        // A piece that crosses the end of a window is split, and the next turn maps the following
        // one.
        const qsizetype k = qMin(n, m_windowAt + m_windowSize - at);
        std::memcpy(m_window + (at - m_windowAt), p, size_t(k));
        at += k;
        p += k;
        n -= k;
    }
    return true;
}

bool WorkbookFrame::Writer::append(const char *p, qsizetype n)
{
    // Once full, the writer refuses further pieces until clear, so nothing lands behind a gap.
    if (m_full || !writeAt(m_pos, p, n))
        return false;
    m_pos += n;
    return true;
}

bool WorkbookFrame::Writer::put(int row, int col, QByteArrayView text)
{
    // Rows must rise, and columns must rise within a row; the same cell twice is refused as well.
    // Earlier rows are already written out and could not be changed.
    if (row < m_row || (row == m_row && !m_rowCells.isEmpty() && col <= int(m_rowCells.constLast().col)))
        return false;
    if (row != m_row) {
        // A row is held back until the next one begins, because its count and form stand in front
        // of its cells. The result can be ignored: m_full remembers a lack of room, and finish
        // looks at it.
        flushRow();
        m_row = row;
    }
    m_rowTexts.append(text);
    m_rowCells.append({quint32(col), quint32(m_rowTexts.size())});
    return true;
}

bool WorkbookFrame::Writer::flushRow()
{
    if (m_rowCells.isEmpty())
        return true;
    // Rows passed over get the index entry 0. That can stand for "no cells" because blocks begin
    // behind the header.
    if (m_index.size() <= m_row)
        m_index.resize(m_row + 1);
    m_index[m_row] = quint32(m_pos);
    const auto n = quint32(m_rowCells.size());
    const RowCell &first = m_rowCells.constFirst(), &last = m_rowCells.constLast();
    // Columns rise, so the last one is the highest, and cells stand side by side when their span
    // equals their number: 3 to 7 with 5 cells gives 7 - 3 + 1 = 5. That row takes 4 + 2 + 10 = 16
    // bytes dense, against 24 narrow and 44 wide.
    const bool narrow = m_rowTexts.size() <= 0xFFFF && last.col <= 0xFFFF;
    const RowForm form = !narrow ? Wide : last.col - first.col + 1 == n ? Dense : Narrow;
    QByteArray cells(4 + (form == Wide ? 8 * n : form == Narrow ? 4 * n : 2 + 2 * n), Qt::Uninitialized);
    char *p = cells.data();
    putWord(p, n | (quint32(form) << FormShift));
    p += 4;
    if (form == Dense) {
        qToLittleEndian(quint16(first.col), p);
        p += 2;
    }
    for (const RowCell &c : std::as_const(m_rowCells)) {
        if (form == Wide) {
            putWord(p, c.col);
            putWord(p + 4, c.end);
            p += 8;
        } else if (form == Narrow) {
            qToLittleEndian(quint16(c.col), p);
            qToLittleEndian(quint16(c.end), p + 2);
            p += 4;
        } else {
            qToLittleEndian(quint16(c.end), p);
            p += 2;
        }
    }
    m_cells += m_rowCells.size();
    m_textBytes += m_rowTexts.size();
    const bool ok = append(cells.constData(), cells.size()) && append(m_rowTexts.constData(), m_rowTexts.size());
    m_rowCells.clear();
    m_rowTexts.clear();
    return ok;
}

void WorkbookFrame::Writer::clear()
{
    m_pos = HeaderBytes;
    m_full = false;
    m_row = -1;
    m_rowCells.clear();
    m_rowTexts.clear();
    m_index.clear();
    m_cells = m_textBytes = 0;
}

qsizetype WorkbookFrame::Writer::end(const QByteArray &head)
{
    // The header goes in last, when the counts are known and the rest is in place. -1 means that
    // not even the closing bytes fit.
    if (!append(FrameEnd.constData(), FrameEnd.size()) || !writeAt(0, head.constData(), head.size()))
        return -1;
    // Cuts off what a longer sheet, dropped by clear, left behind in the buffer.
    if (m_bytes)
        m_bytes->resize(m_pos);
    return m_pos;
}

qsizetype WorkbookFrame::Writer::finish(const WorkbookFile &file)
{
    if (file.failure() != WorkbookFile::Failure::None)
        return finishFailure(file.failure(), file.excess());
    // The last row is still waiting, as no later row pushed it out. It has to be written before
    // the position of the index is taken.
    flushRow();
    const qsizetype indexAt = m_pos;
    QByteArray index(m_index.size() * 4, Qt::Uninitialized);
    if (!m_index.isEmpty())
        qToLittleEndian<quint32>(m_index.constData(), m_index.size(), index.data());
    append(index.constData(), index.size());
    // This one test covers the rows, the index and their earlier ignored results. The sheet is
    // replaced by a short failure frame that gives the capacity in MiB.
    if (m_full)   // the program's memory file is smaller than the sheet
        return finishFailure(WorkbookFile::Failure::TooLarge, {WorkbookExcess::What::Memory, 0, m_capacity >> 20});
    QByteArray head = header(0, int(file.kind()), 0, quint32(file.rowCount()), quint32(file.columnCount()));
    putWord(head.data() + 16, quint32(m_cells));
    putWord(head.data() + 20, quint32(m_index.size()));
    putWord(head.data() + 24, quint32(m_textBytes));
    putWord(head.data() + 28, quint32(indexAt));
    return end(head);
}

qsizetype WorkbookFrame::Writer::finishFailure(WorkbookFile::Failure failure, const WorkbookExcess &excess)
{
    // Drops rows already written, so a failure frame consists of the header and the end mark
    // alone. Negative numbers become 0, since the fields are unsigned.
    clear();
    QByteArray head =
        header(int(failure), 0, int(excess.what), quint32(qMax(0, excess.rows)), quint32(qMax(0, excess.columns)));
    qToLittleEndian<quint64>(quint64(qMax<qint64>(0, excess.found)), head.data() + 16);
    qToLittleEndian<quint64>(quint64(qMax<qint64>(0, excess.limit)), head.data() + 24);
    return end(head);
}

QByteArray WorkbookFrame::encode(const WorkbookFile &file)
{
    QByteArray out;
    Writer w(&out);
    // Relies on a file read into its own cells, which are sorted by then. After a failure there
    // are none, and finish writes the failure.
    for (const WorkbookCells::Cell &c : file.cells().cells())
        w.put(c.row, c.col, file.cells().bytesOf(c));
    w.finish(file);
    return out;
}

QByteArray WorkbookFrame::encodeFailure(WorkbookFile::Failure failure, const WorkbookExcess &excess)
{
    QByteArray out;
    Writer w(&out);
    w.finishFailure(failure, excess);
    return out;
}

bool WorkbookFrame::Sheet::open(QByteArrayView bytes, const WorkbookLimits &limits)
{
    *this = Sheet();
    const char *p = bytes.data();
    const qsizetype size = bytes.size();
    if (size < HeaderBytes + FrameEnd.size() || !bytes.startsWith(FrameStart) || !bytes.endsWith(FrameEnd))
        return false;
    // Read as unsigned, so bytes from 128 up fail the comparison below instead of turning negative
    // and passing it.
    const int failureByte = quint8(p[4]), kindByte = quint8(p[5]), whatByte = quint8(p[6]);
    const quint32 rowWord = wordAt(p + 8), columnWord = wordAt(p + 12);
    if (failureByte > MaxFailure || kindByte > MaxKind || whatByte > MaxWhat || rowWord > quint32(MaxRows)
        || columnWord > quint32(MaxFrameColumns))
        return false;
    // Decided first, because bytes 16 to 31 mean sizes in a failure frame and counts in a sheet.
    // The cap at 2^62 keeps the sizes positive as signed numbers.
    if (failureByte != 0) {
        if (size != HeaderBytes + FrameEnd.size() || kindByte != 0)
            return false;
        failure = WorkbookFile::Failure(failureByte);
        excess = {
            WorkbookExcess::What(whatByte), qint64(qMin<quint64>(qFromLittleEndian<quint64>(p + 16), quint64(1) << 62)),
            qint64(qMin<quint64>(qFromLittleEndian<quint64>(p + 24), quint64(1) << 62)), int(rowWord), int(columnWord)};
        return true;
    }
    const quint32 count = wordAt(p + 16), indexRows = wordAt(p + 20), textBytes = wordAt(p + 24), indexAt = wordAt(p + 28);
    // The last condition ties the index to the end mark, leaving no room for stray bytes. Its sum
    // is made in 64 bits, so large words cannot wrap into a match.
    if (kindByte == 0 || whatByte != 0 || count > quint64(limits.cells) || textBytes > quint64(limits.textBytes)
        || indexRows > rowWord || indexAt < quint32(HeaderBytes)
        || qint64(indexAt) + qint64(indexRows) * 4 + FrameEnd.size() != size)
        return false;
    // every row block in order, one after another, each cell inside the sheet and its row,
    // columns rising, every text inside its block
    qint64 expect = HeaderBytes, cells = 0, texts = 0;
    for (quint32 r = 0; r < indexRows; ++r) {
        const quint32 at = wordAt(p + indexAt + 4 * qsizetype(r));
        if (at == 0) {
            if (r + 1 == indexRows)
                return false;   // the last row indexed has cells
            continue;
        }
        RowCells row;
        // The order matters: the count word is read only after it is known to lie before the
        // index.
        if (at != expect || qint64(at) + 4 > indexAt || !rowCellsAt(p, at, &row))
            return false;
        const quint32 n = row.n;
        const qint64 textsAt = qint64(at) + 4 + row.bytes;
        if (n == 0 || n > columnWord || textsAt > indexAt)
            return false;
        qint64 lastCol = -1, lastEnd = 0;
        for (quint32 i = 0; i < n; ++i) {
            const qint64 c = row.col(i), e = row.end(i);
            // Ends must rise strictly, since blank texts are not stored. Rising columns are what
            // the search in text depends on.
            if (c >= columnWord || c <= lastCol || e <= lastEnd)
                return false;
            lastCol = c;
            lastEnd = e;
        }
        if (textsAt + lastEnd > indexAt)
            return false;
        expect = textsAt + lastEnd;
        cells += n;
        texts += lastEnd;
    }
    // The blocks must fill the space up to the index, and the totals must agree with the header.
    // The members are set only below this point, so a refused frame leaves an empty Sheet.
    if (expect != indexAt || cells != count || texts != textBytes)
        return false;
    m_bytes = bytes;
    m_indexAt = indexAt;
    m_indexRows = int(indexRows);
    kind = WorkbookFile::Kind(kindByte);
    failure = WorkbookFile::Failure::None;
    rows = int(rowWord);
    columns = int(columnWord);
    cellCount = count;
    return true;
}

QString WorkbookFrame::Sheet::text(int row, int col) const
{
    // checked again on every read: the bytes were checked once, but they are shared
    if (failure != WorkbookFile::Failure::None || row < 0 || row >= m_indexRows || col < 0 || col >= columns)
        return QString();
    const char *p = m_bytes.data();
    const quint32 at = wordAt(p + m_indexAt + 4 * qsizetype(row));
    if (at < HeaderBytes || qint64(at) + 4 > m_indexAt)
        return QString();
    RowCells cells;
    if (!rowCellsAt(p, at, &cells))
        return QString();
    const quint32 n = cells.n;
    const qint64 textsAt = qint64(at) + 4 + cells.bytes;
    if (textsAt > m_indexAt)
        return QString();
    quint32 lo = 0;
    if (cells.form == Dense) {
        // Side by side, the place follows by subtraction: with a first column of 3, column 5 is
        // cell 2. A column before the first gives n, which counts as not found below.
        lo = quint32(col) >= cells.col(0) ? quint32(col) - cells.col(0) : n;
    } else {
        quint32 hi = n;
        // Finds the first cell whose column is not below the one wanted; the test after it tells a
        // hit from a gap.
        while (lo < hi) {
            const quint32 mid = lo + (hi - lo) / 2;
            if (cells.col(mid) < quint32(col))
                lo = mid + 1;
            else
                hi = mid;
        }
    }
    if (lo >= n || cells.col(lo) != quint32(col))
        return QString();
    const qint64 start = lo > 0 ? cells.end(lo - 1) : 0, end = cells.end(lo);
    if (start > end || textsAt + end > m_indexAt)
        return QString();
    return QString::fromUtf8(p + textsAt + start, end - start);
}

qsizetype WorkbookFrame::maxSize(const WorkbookLimits &limits)
{
    // a block's count and each cell's column and end; the texts; the index of every row
    return qMin(MaxFrame, HeaderBytes + qsizetype(limits.cells) * 12 + qsizetype(limits.textBytes)
                              + (qsizetype(MaxRows) + 1) * 4 + FrameEnd.size());
}

QByteArray WorkbookFrame::sharedNotice(qsizetype frameBytes)
{
    QByteArray out = SharedStart;
    // A fixed-size message that carries only the length of the frame; 32 bits suffice because a
    // frame does not exceed MaxFrame.
    out.resize(NoticeBytes);
    putWord(out.data() + 4, quint32(frameBytes));
    return out;
}

qsizetype WorkbookFrame::sharedFrameSize(const QByteArray &notice)
{
    // -1 marks bytes that are no such notice. The length itself is not compared with anything
    // here.
    if (notice.size() != NoticeBytes || !notice.startsWith(SharedStart))
        return -1;
    return qFromLittleEndian<quint32>(notice.constData() + 4);
}
