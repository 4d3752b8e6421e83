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
#include <sys/stat.h>

bool WorkbookCells::put(int row, int col, QStringView text)
{
    if (++m_count > m_limits.cells || m_texts.size() + text.size() > m_limits.textChars)
        return false;
    m_index.add({row, col, m_texts.size(), text.size()});
    m_texts.append(text);
    return true;
}

void WorkbookCells::reserve(qsizetype cells, qsizetype chars)
{
    m_index.reserve(qMin(cells, m_limits.cells));
    m_texts.reserve(qMin(chars, m_limits.textChars));
}

void WorkbookCells::adopt(QVector<Cell> &&cells, QString &&pool)
{
    m_texts = std::move(pool);
    m_count = cells.size();
    m_index.assign(std::move(cells));
}

QString WorkbookCells::text(int row, int col) const
{
    const Cell *c = m_index.find(row, col);
    return c ? m_texts.mid(c->at, c->size) : QString();
}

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
    const QByteArray utf16(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
    return f.readAll().contains(utf16);
}

// ---- .xlsx

const int MaxRows = 1048576;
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
        out->resize(qsizetype(size));
        qsizetype got = 0;
        int n = 0;
        while (got < out->size() && (n = unzReadCurrentFile(m_zip, out->data() + got, unsigned(out->size() - got))) > 0)
            got += n;
        const bool whole = n >= 0 && got == out->size();
        // closing checks the CRC once everything was read
        return unzCloseCurrentFile(m_zip) == UNZ_OK && whole;
    }

private:
    unzFile m_zip;
};

// A relationship target relative to the part that names it ("xl/workbook.xml" and
// "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml").
QString resolvePart(const QString &fromPart, const QString &target)
{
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
    for (const Relation &r : rels)
        if (r.type.endsWith(typeEnd))
            return r.target;
    return QString();
}

enum class Read { Ok, Malformed, OverLimit };

// The text of a string item (<si> or <is>, the reader on its start element): its <t> runs,
// also those in runs nested inside runs, phonetic runs left out. A loop with a count of the
// open runs, not a call per level, so no nesting can exhaust the stack; past `maxDepth`
// levels the item is refused.
Read richText(QXmlStreamReader &xml, int maxDepth, qsizetype maxChars, QString *text)
{
    text->clear();
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView n = xml.name();
            if (n == QLatin1String("t")) {
                text->append(xml.readElementText());
                if (text->size() > maxChars)
                    return Read::OverLimit;
            } else if (n == QLatin1String("r")) {
                if (++depth > maxDepth)
                    return Read::OverLimit;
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
    return Read::Malformed;
}

bool parseRef(QStringView ref, int *row, int *col)
{
    int c = 0, r = 0, i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > MaxColumns)
            return false;
    }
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
    const qsizetype intStart = i, intEnd = digits();
    qsizetype fracStart = intEnd, fracEnd = intEnd;
    if (i < n && p[i] == QLatin1Char('.')) {
        fracStart = ++i;
        fracEnd = digits();
    }
    if (i != n || (intEnd == intStart && fracEnd == fracStart))
        return false;
    qsizetype a = intStart, b = fracEnd;
    while (a < intEnd && p[a] == QLatin1Char('0'))
        ++a;
    while (b > fracStart && p[b - 1] == QLatin1Char('0'))
        --b;
    qsizetype first = a < intEnd ? a : fracStart;   // first significant digit
    if (a == intEnd)
        while (first < b && p[first] == QLatin1Char('0'))
            ++first;
    const qsizetype significant = a < intEnd ? (intEnd - a) + (b - fracStart) : b - first;
    if (significant > 15)
        return false;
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

QString xlsxCellText(CellType type, const QString &v, const QString &inlineText, const QStringList &shared, bool *ok)
{
    if (type == CellType::Shared) {
        bool isInt = false;
        const int i = v.toInt(&isInt);
        if (!isInt || i < 0 || i >= shared.size()) {
            *ok = false;
            return QString();
        }
        return shared[i];
    }
    if (type == CellType::Inline)
        return inlineText;
    if (type == CellType::Boolean)
        return v.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == CellType::Text)
        return v;
    if (v.isEmpty())
        return QString();
    QString plain;
    if (plainDecimal(v, &plain))
        return plain;
    bool isNumber = false;
    const double d = v.toDouble(&isNumber);
    if (!isNumber) {
        *ok = false;
        return QString();
    }
    return GeneralNumberText(d);
}

}

WorkbookFile::WorkbookFile(const WorkbookLimits &limits) : m_limits(limits), m_cells(limits) {}

WorkbookFile::~WorkbookFile() = default;

bool WorkbookFile::fail(Failure f)
{
    m_kind = Kind::None;
    m_failure = f;
    m_rowCount = m_columnCount = 0;
    m_cells = WorkbookCells(m_limits);
    return false;
}

bool WorkbookFile::done(Kind kind, int rows, int columns)
{
    m_cells.finish();
    m_kind = kind;
    // -1: as far as the cells go
    m_rowCount = rows < 0 ? m_cells.rowCount() : rows;
    m_columnCount = columns < 0 ? m_cells.columnCount() : columns;
    return true;
}

bool WorkbookFile::open(const QString &fileName)
{
    m_failure = Failure::None;
    // a regular file of a bounded size: no device, no pipe that never ends
    struct stat st;
    const QByteArray local = QFile::encodeName(fileName);
    if (::stat(local.constData(), &st) != 0)
        return fail(Failure::NotFound);
    if (!S_ISREG(st.st_mode))
        return fail(Failure::Unreadable);
    if (st.st_size > m_limits.fileBytes)
        return fail(Failure::TooLarge);
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(Failure::CannotOpen);
    const QByteArray head = f.read(8);
    if (head.startsWith(CfbfMagic))
        return openExcel97(fileName);
    if (head.startsWith(ZipMagic))
        return openXlsx(fileName);
    if (XlsBiff2Sheet::looksLikeBiff2(head)) {
        f.seek(0);
        return openOwnXls(f.readAll());
    }
    return fail(Failure::Unreadable);
}

bool WorkbookFile::openExcel97(const QString &fileName)
{
    struct Handle {
        const void *h = nullptr;
        ~Handle()
        {
            if (h)
                freexl_close(h);
        }
    } xls;
    if (freexl_open(QFile::encodeName(fileName).constData(), &xls.h) != FREEXL_OK)
        return fail(isEncryptedPackage(fileName) ? Failure::Encrypted : Failure::Unreadable);
    unsigned int info = 0;
    if (freexl_get_info(xls.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return fail(Failure::Encrypted);
    if (freexl_get_info(xls.h, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        return fail(Failure::NoSheet);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(xls.h, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(xls.h, &rows, &columns) != FREEXL_OK)
        return fail(Failure::Unreadable);
    if (rows > unsigned(MaxRows))
        return fail(Failure::Unreadable);
    // Booleans come as 1/0 and dates as FreeXL writes them ("yyyy-mm-dd")
    QString text;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(xls.h, r, c, &v) != FREEXL_OK)
                continue;
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = GeneralNumberText(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = QString::fromUtf8(v.value.text_value);
                break;
            default:
                continue;
            }
            if (!text.isEmpty() && !m_cells.put(int(r), c, text))
                return fail(Failure::TooLarge);
        }
    return done(Kind::Excel97, int(rows), columns);
}

bool WorkbookFile::openOwnXls(const QByteArray &bytes)
{
    m_failure = Failure::None;
    XlsBiff2Sheet own;
    if (!own.parse(bytes))
        return fail(Failure::Unreadable);
    // cell by cell, not row by column: one cell at row and column 65535 is a sparse sheet
    for (int i = 0; i < own.cellCount(); ++i) {
        int r = 0, c = 0;
        const QString text = own.cellAt(i, &r, &c);
        if (!text.isEmpty() && !m_cells.put(r, c, text))
            return fail(Failure::TooLarge);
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

    // each part is read whole, up to its limit: a part larger than that is refused unread
    QStringList shared;
    const QString sharedPart = relationOfType(rels, QLatin1String("/sharedStrings"));
    quint64 size = 0;
    bool tooLarge = false;
    if (!sharedPart.isEmpty() && zip.locate(sharedPart, &size)) {
        if (!zip.read(sharedPart, &bytes, m_limits.partBytes, &tooLarge))
            return fail(tooLarge ? Failure::TooLarge : Failure::Unreadable);
        QBuffer part(&bytes);
        part.open(QIODevice::ReadOnly);
        if (!readSharedStrings(&part, &shared))
            return false;
    }

    if (sheetPart.isEmpty() || !zip.read(sheetPart, &bytes, m_limits.partBytes, &tooLarge))
        return fail(tooLarge ? Failure::TooLarge : Failure::Unreadable);
    // room for what a sheet of this size holds, so the lists seldom move
    m_cells.reserve(bytes.size() / 64, bytes.size() / 8);
    QBuffer part(&bytes);
    part.open(QIODevice::ReadOnly);
    if (!readSheet(&part, shared))
        return false;
    return done(Kind::Xlsx, -1, -1);
}

bool WorkbookFile::openXlsxParts(QIODevice *sharedStrings, QIODevice *sheet)
{
    m_failure = Failure::None;
    QStringList shared;
    if (sharedStrings && !readSharedStrings(sharedStrings, &shared))
        return false;
    if (!readSheet(sheet, shared))
        return false;
    return done(Kind::Xlsx, -1, -1);
}

bool WorkbookFile::readSharedStrings(QIODevice *part, QStringList *shared)
{
    QXmlStreamReader xml(part);
    qsizetype chars = 0;
    QString text;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("si"))
            continue;
        if (shared->size() >= m_limits.sharedStrings)
            return fail(Failure::TooLarge);
        const Read r = richText(xml, m_limits.depth, m_limits.textChars - chars, &text);
        if (r != Read::Ok)
            return fail(r == Read::OverLimit ? Failure::TooLarge : Failure::Unreadable);
        chars += text.size();
        shared->append(text);
    }
    if (xml.hasError())
        return fail(Failure::Unreadable);
    return true;
}

bool WorkbookFile::readSheet(QIODevice *part, const QStringList &shared)
{
    QXmlStreamReader xml(part);
    int row = -1, col = -1;
    bool ok = true;
    QString v, inlineText;
    while (ok && !xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (name == QLatin1String("row")) {
            // rows and cells without references follow the one before
            bool isInt = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&isInt);
            row = isInt && r > 0 && r <= MaxRows ? r - 1 : row + 1;
            col = -1;
            if (row >= MaxRows)
                ok = false;
        } else if (name == QLatin1String("c")) {
            const QXmlStreamAttributes a = xml.attributes();
            const QStringView ref = a.value(QLatin1String("r"));
            if (ref.isEmpty()) {
                ++col;
                if (row < 0 || col >= MaxColumns)
                    ok = false;
            } else {
                ok = parseRef(ref, &row, &col);
            }
            const CellType type = cellType(a.value(QLatin1String("t")));
            v.clear();
            inlineText.clear();
            bool hasValue = false;
            while (ok && xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    v = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    const Read r = richText(xml, m_limits.depth, m_limits.textChars, &inlineText);
                    if (r == Read::OverLimit)
                        return fail(Failure::TooLarge);
                    ok = r == Read::Ok;
                    hasValue = true;
                } else {
                    xml.skipCurrentElement();   // formula, extensions
                }
            }
            if (ok && hasValue) {
                const QString text = xlsxCellText(type, v, inlineText, shared, &ok);
                if (ok && !text.isEmpty() && !m_cells.put(row, col, text))
                    return fail(Failure::TooLarge);
            }
        }
    }
    if (!ok || xml.hasError())
        return fail(Failure::Unreadable);
    return true;
}

namespace {
const QByteArray FrameStart = QByteArrayLiteral("QMWB");
const QByteArray FrameEnd = QByteArrayLiteral("END.");
const QByteArray SharedStart = QByteArrayLiteral("QMSH");
const int MaxFailure = int(WorkbookFile::Failure::TooLarge);
const int MaxKind = int(WorkbookFile::Kind::Xlsx);
using WorkbookFrame::HeaderBytes;
const qsizetype CellBytes = 16;

void putWord(char *at, quint32 v) { qToLittleEndian(v, at); }

// What a frame holds; a failure has no cells.
struct FrameParts {
    WorkbookFile::Failure failure;
    WorkbookFile::Kind kind = WorkbookFile::Kind::None;
    int rows = 0, columns = 0;
    const WorkbookCells *cells = nullptr;

    explicit FrameParts(WorkbookFile::Failure f) : failure(f) {}
    explicit FrameParts(const WorkbookFile &file) : failure(file.failure())
    {
        if (failure == WorkbookFile::Failure::None) {
            kind = file.kind();
            rows = file.rowCount();
            columns = file.columnCount();
            cells = &file.cells();
        }
    }

    qsizetype size() const
    {
        return HeaderBytes + (cells ? cells->cells().size() * CellBytes + cells->pool().size() * 2 : 0) + FrameEnd.size();
    }
    void writeInto(char *p) const;
};

void FrameParts::writeInto(char *p) const
{
    const qsizetype count = cells ? cells->cells().size() : 0;
    const QStringView pool = cells ? cells->pool() : QStringView();
    std::memcpy(p, FrameStart.constData(), 4);
    p[4] = char(failure);
    p[5] = char(kind);
    p[6] = p[7] = 0;
    putWord(p + 8, quint32(rows));
    putWord(p + 12, quint32(columns));
    putWord(p + 16, quint32(count));
    putWord(p + 20, quint32(pool.size()));
    p += HeaderBytes;
    if (cells)
        for (const WorkbookCells::Cell &c : cells->cells()) {
            putWord(p, quint32(c.row));
            putWord(p + 4, quint32(c.col));
            putWord(p + 8, quint32(c.at));
            putWord(p + 12, quint32(c.size));
            p += CellBytes;
        }
    // the texts in one block, so both sides copy them once
    if (!pool.isEmpty())
        qToLittleEndian<quint16>(pool.utf16(), pool.size(), p);
    p += pool.size() * 2;
    std::memcpy(p, FrameEnd.constData(), 4);
}

QByteArray frame(const FrameParts &parts)
{
    QByteArray out(parts.size(), Qt::Uninitialized);
    parts.writeInto(out.data());
    return out;
}
}

QByteArray WorkbookFrame::encode(const WorkbookFile &file) { return frame(FrameParts(file)); }

QByteArray WorkbookFrame::encodeFailure(WorkbookFile::Failure failure) { return frame(FrameParts(failure)); }

qsizetype WorkbookFrame::encodedSize(const WorkbookFile &file) { return FrameParts(file).size(); }

void WorkbookFrame::encodeInto(const WorkbookFile &file, char *out) { FrameParts(file).writeInto(out); }

qsizetype WorkbookFrame::maxSize(const WorkbookLimits &limits)
{
    return HeaderBytes + limits.cells * CellBytes + limits.textChars * 2 + FrameEnd.size();
}

QByteArray WorkbookFrame::sharedNotice(qsizetype frameBytes)
{
    QByteArray out = SharedStart;
    out.resize(NoticeBytes);
    putWord(out.data() + 4, quint32(frameBytes));
    return out;
}

qsizetype WorkbookFrame::sharedFrameSize(const QByteArray &notice)
{
    if (notice.size() != NoticeBytes || !notice.startsWith(SharedStart))
        return -1;
    return qFromLittleEndian<quint32>(notice.constData() + 4);
}

qsizetype WorkbookFrame::frameSize(const QByteArray &head)
{
    if (head.size() < HeaderBytes || !head.startsWith(FrameStart))
        return -1;
    const char *p = head.constData();
    return HeaderBytes + qsizetype(qFromLittleEndian<quint32>(p + 16)) * CellBytes
           + qsizetype(qFromLittleEndian<quint32>(p + 20)) * 2 + FrameEnd.size();
}

bool WorkbookFrame::decode(const QByteArray &bytes, const WorkbookLimits &limits, Sheet *out)
{
    *out = Sheet{WorkbookFile::Kind::None, WorkbookFile::Failure::Unreadable, 0, 0, WorkbookCells(limits)};
    const char *p = bytes.constData();
    const qsizetype size = bytes.size();
    if (size < HeaderBytes + FrameEnd.size() || !bytes.startsWith(FrameStart) || !bytes.endsWith(FrameEnd))
        return false;
    const auto word = [p](qsizetype at) { return qFromLittleEndian<quint32>(p + at); };
    const int failure = quint8(p[4]), kind = quint8(p[5]);
    const quint32 rows = word(8), columns = word(12), count = word(16), poolChars = word(20);
    if (failure > MaxFailure || kind > MaxKind || rows > quint32(MaxRows) || columns > 65536u   // BIFF2 columns go to 65535
        || count > quint64(limits.cells) || poolChars > quint64(limits.textChars))
        return false;
    // the sizes must account for every byte between the header and the end mark
    if (HeaderBytes + qint64(count) * CellBytes + qint64(poolChars) * 2 + FrameEnd.size() != size)
        return false;
    if (failure != 0) {
        if (count != 0 || poolChars != 0)
            return false;
        out->failure = WorkbookFile::Failure(failure);
        return true;
    }
    if (kind == 0)
        return false;
    QVector<WorkbookCells::Cell> cells(count);
    const char *c = p + HeaderBytes;
    for (quint32 i = 0; i < count; ++i, c += CellBytes) {
        const quint32 row = qFromLittleEndian<quint32>(c), col = qFromLittleEndian<quint32>(c + 4),
                      at = qFromLittleEndian<quint32>(c + 8), length = qFromLittleEndian<quint32>(c + 12);
        if (row >= rows || col >= columns || quint64(at) + length > poolChars)
            return false;
        // in order and each cell once, as the child's finished sheet has them
        if (i > 0 && (cells[i - 1].row > int(row) || (cells[i - 1].row == int(row) && cells[i - 1].col >= int(col))))
            return false;
        cells[i] = {int(row), int(col), qsizetype(at), qsizetype(length)};
    }
    QString pool(qsizetype(poolChars), Qt::Uninitialized);
    if (poolChars)
        qFromLittleEndian<quint16>(c, poolChars, pool.data());
    out->cells.adopt(std::move(cells), std::move(pool));
    out->kind = WorkbookFile::Kind(kind);
    out->failure = WorkbookFile::Failure::None;
    out->rows = int(rows);
    out->columns = int(columns);
    return true;
}
