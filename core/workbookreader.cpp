/*
 * Opens a workbook in one of three formats and hands out the cells of its first sheet as text, by
 * row and column counted from 0. The format is chosen from the first bytes of the file, not from
 * its extension. Each opener builds its data in a local object and moves it into the reader only
 * after everything has succeeded; a failure closes the reader and sets the error text. An .xlsx
 * sheet is read into memory at once, whereas FreeXL is asked for each cell when it is wanted.
 */
#include "core/workbookreader.h"
#include "core/numbertext.h"
#include "core/sheetindex.h"
#include "core/xlsreader.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVector>
#include <QXmlStreamReader>
#include <freexl.h>
#include <minizip/unzip.h>

// Owns the FreeXL handle, so an opener that returns early still closes it.
struct WorkbookReader::Excel97 {
    const void *handle = nullptr;
    ~Excel97()
    {
        if (handle)
            freexl_close(handle);
    }
};

// The cells of an .xlsx sheet, read whole, their texts in one buffer (a string per cell
// would cost an allocation each).
struct WorkbookReader::Cells {
    // Positions are offsets, not pointers, so they stay valid when the buffer grows and moves.
    struct Cell {
        int row, col;
        qsizetype at, size;   // in `texts`
    };
    QString texts;
    SheetIndex<Cell> index;

    void put(int row, int col, QStringView text)
    {
        // The offset must be taken before the append: with "abc" in the buffer, "de" is stored at
        // 3 with size 2.
        index.add({row, col, texts.size(), text.size()});
        texts.append(text);
    }
    QString text(int row, int col) const
    {
        // A cell that was never put gives an empty string, not an error.
        const Cell *c = index.find(row, col);
        return c ? texts.mid(c->at, c->size) : QString();
    }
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
    // Names inside a compound file are stored as UTF-16, so the search uses two bytes per
    // character: 32 bytes for these 16 letters.
    const QByteArray utf16(reinterpret_cast<const char *>(name.utf16()), name.size() * 2);
    return f.readAll().contains(utf16);
}

// ---- .xlsx

const int MaxRows = 1048576;
// The sheet limits of .xlsx; the last column, XFD, is 24*676 + 6*26 + 4 = 16384.
const int MaxColumns = 16384;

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

    // The part's bytes; false when it is missing or damaged.
    bool read(const QString &name, QByteArray *out)
    {
        // Cleared first, so a buffer reused by the caller never keeps the previous part after a
        // failure. A failure further down can leave partial bytes, so the content counts only when
        // the result is true.
        out->clear();
        unz_file_info64 info;
        if (!m_zip || unzLocateFile(m_zip, name.toUtf8().constData(), 2 /* any case */) != UNZ_OK
            || unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK
            || info.uncompressed_size > MaxPartSize || unzOpenCurrentFile(m_zip) != UNZ_OK)
            return false;
        out->resize(qsizetype(info.uncompressed_size));
        qsizetype got = 0;
        int n = 0;
        // Reads at most 1 MiB per call, so a part of 2.5 MiB takes at least three. The loop also
        // stops at 0, the end of the data, and at a negative error code.
        while (got < out->size() && (n = unzReadCurrentFile(m_zip, out->data() + got, unsigned(qMin<qsizetype>(out->size() - got, 1 << 20)))) > 0)
            got += n;
        // A stream shorter than its declared size is refused. An empty part passes, since the loop
        // never runs and both sizes are 0.
        const bool whole = n >= 0 && got == out->size();
        // closing checks the CRC once everything was read
        return unzCloseCurrentFile(m_zip) == UNZ_OK && whole;
    }

private:
    // 1 GiB, compared with the declared size before the buffer is allocated.
    static constexpr quint64 MaxPartSize = quint64(1) << 30;
    unzFile m_zip;
};

// A relationship target relative to the part that names it ("xl/workbook.xml" and
// "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml").
QString resolvePart(const QString &fromPart, const QString &target)
{
    // A leading slash means the package root, and names in the zip carry no such slash.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    const int slash = fromPart.lastIndexOf(QLatin1Char('/'));
    // Resolves steps upwards too: "../docProps/app.xml" named by "xl/workbook.xml" gives
    // "docProps/app.xml".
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
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the empty name gives
    // "_rels/.rels".
    const QString relsName = part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
    QByteArray bytes;
    // A part without relationships is normal, so the caller gets an empty table and decides what
    // that means.
    if (!zip.read(relsName, &bytes))
        return out;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = xml.attributes();
            out.insert(a.value(QLatin1String("Id")).toString(),
                       {a.value(QLatin1String("Type")).toString(), resolvePart(part, a.value(QLatin1String("Target")).toString())});
        }
    }
    return out;
}

// Compares only the end of the type, because the strict and transitional forms of the format use
// different URI prefixes. The hash has no order, so with several matches it is open which one is
// returned.
QString relationOfType(const QHash<QString, Relation> &rels, QLatin1String typeEnd)
{
    for (const Relation &r : rels)
        if (r.type.endsWith(typeEnd))
            return r.target;
    return QString();
}

// The text of a string item (<si> or <is>): its <t> runs, phonetic runs left out.
QString richText(QXmlStreamReader &xml)
{
    // Expects the reader on the item's start element and leaves it on the matching end element.
    // Runs are joined without a separator: "Ab" and "c" give "Abc".
    QString text;
    while (xml.readNextStartElement()) {
        const QStringView n = xml.name();
        if (n == QLatin1String("t"))
            text += xml.readElementText();
        else if (n == QLatin1String("r"))
            text += richText(xml);
        else
            xml.skipCurrentElement();   // rPh, phoneticPr, rPr
    }
    return text;
}

// Turns "BC12" into row 11 and column 54: B is 2, then 2*26 + 3 = 55, less 1. Both outputs are set
// only on success.
bool parseRef(QStringView ref, int *row, int *col)
{
    int c = 0, r = 0, i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Checked after every letter, so a long run of letters ends here before the number can
        // overflow; the row digits below are limited the same way.
        if (c > MaxColumns)
            return false;
    }
    // Both parts are required, so "A" and "12" are refused.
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
    // Moves the shared position past a run of digits and returns where it stopped. The start has
    // to be noted before each call, as the declaration of intStart and intEnd does from left to
    // right.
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
    // Anything left over, such as an exponent or a space, goes to the general conversion, as does
    // text without a digit such as "-" or ".". Both ".5" and "5." pass.
    if (i != n || (intEnd == intStart && fracEnd == fracStart))
        return false;
    // The kept digits run from a to b: "007.50" shrinks to "7.5". Zeros at the end of the integer
    // part stay, since they carry its size.
    qsizetype a = intStart, b = fracEnd;
    while (a < intEnd && p[a] == QLatin1Char('0'))
        ++a;
    while (b > fracStart && p[b - 1] == QLatin1Char('0'))
        --b;
    qsizetype first = a < intEnd ? a : fracStart;   // first significant digit
    if (a == intEnd)
        while (first < b && p[first] == QLatin1Char('0'))
            ++first;
    // Zeros between the point and the first other digit do not count: "0.00123" has 3 significant
    // digits, "100.5" has 4.
    const qsizetype significant = a < intEnd ? (intEnd - a) + (b - fracStart) : b - first;
    if (significant > 15)
        return false;
    // Only zeros were found, so "-0.0" becomes "0" without its sign.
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
    // Starts at fracStart rather than at the first significant digit, so "-0.050" keeps its inner
    // zero and gives "-0.05".
    if (b > fracStart) {
        s += QLatin1Char('.');
        s.append(p + fracStart, b - fracStart);
    }
    *out = s;
    return true;
}

// Sets *ok to false on bad content but never to true, so the caller must start it as true.
QString xlsxCellText(CellType type, const QString &v, const QString &inlineText, const QStringList &shared, bool *ok)
{
    if (type == CellType::Shared) {
        bool isInt = false;
        const int i = v.toInt(&isInt);
        // The value is an index into the shared strings, counted from 0. With 3 strings, 3 is
        // already out of range and makes the whole file unreadable.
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
    // An empty value is a blank cell, not a malformed number.
    if (v.isEmpty())
        return QString();
    QString plain;
    // Tried first because it needs no trip through double; "1.5E3" fails here and is converted
    // below as 1500.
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

WorkbookReader::WorkbookReader() = default;

// Defined here, where Excel97 and Cells are complete types, as the owning pointers need that to
// delete them.
WorkbookReader::~WorkbookReader() = default;

// Leaves m_error alone, and may be called on a reader that is already closed.
void WorkbookReader::close()
{
    m_kind = Kind::None;
    m_rowCount = m_columnCount = 0;
    m_xls.reset();
    m_own.reset();
    m_cells.reset();
}

// Returns false in every case, so an opener can close, report and leave in one statement. The file
// name goes into the text's %1.
bool WorkbookReader::fail(const QString &text, const QString &fileName)
{
    close();
    m_error = text.arg(QDir::toNativeSeparators(fileName));
    return false;
}

bool WorkbookReader::open(const QString &fileName)
{
    // The workbook opened before is gone even if the new file cannot be read.
    close();
    m_error.clear();
    QFile f(fileName);
    if (!f.exists())
        return fail(WorkbookText::NotFound, fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(WorkbookText::CannotOpen, fileName);
    // A file shorter than 8 bytes gives a shorter head, which then fails the prefix tests.
    const QByteArray head = f.read(8);
    f.close();
    if (head.startsWith(CfbfMagic))
        return openExcel97(fileName);
    if (head.startsWith(ZipMagic))
        return openXlsx(fileName);
    if (XlsBiff2Sheet::looksLikeBiff2(head))
        return openOwnXls(fileName);
    return fail(WorkbookText::Unreadable, fileName);
}

bool WorkbookReader::openExcel97(const QString &fileName)
{
    auto xls = std::make_unique<Excel97>();
    if (freexl_open(QFile::encodeName(fileName).constData(), &xls->handle) != FREEXL_OK) {
        xls.reset();
        // A password-protected .xlsx starts like an .xls and so arrives here, where FreeXL cannot
        // open it. The slow search through the whole file is made only after such a failure, to
        // pick the right message.
        return fail(isEncryptedPackage(fileName) ? WorkbookText::Encrypted : WorkbookText::Unreadable, fileName);
    }
    unsigned int info = 0;
    // The file can open and still have encrypted content, so this is asked before any sheet is
    // touched.
    if (freexl_get_info(xls->handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        return fail(WorkbookText::Encrypted, fileName);
    if (freexl_get_info(xls->handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK || info == 0)
        return fail(WorkbookText::NoSheet, fileName);
    unsigned int rows = 0;
    unsigned short columns = 0;
    // The dimensions belong to the active sheet, so sheet 0 has to be selected first; cellText()
    // relies on the same selection later.
    if (freexl_select_active_worksheet(xls->handle, 0) != FREEXL_OK
        || freexl_worksheet_dimensions(xls->handle, &rows, &columns) != FREEXL_OK)
        return fail(WorkbookText::Unreadable, fileName);
    m_xls = std::move(xls);
    m_rowCount = int(rows);
    m_columnCount = columns;
    m_kind = Kind::Excel97;
    return true;
}

bool WorkbookReader::openOwnXls(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return fail(WorkbookText::CannotOpen, fileName);
    auto own = std::make_unique<XlsBiff2Sheet>();
    if (!own->parse(f.readAll()))
        return fail(WorkbookText::Unreadable, fileName);
    // The sizes are taken before the move, which leaves the local pointer empty.
    m_rowCount = own->rowCount();
    m_columnCount = own->columnCount();
    m_own = std::move(own);
    m_kind = Kind::OwnXls;
    return true;
}

bool WorkbookReader::openXlsx(const QString &fileName)
{
    // Lives only for this call: whatever is needed is copied into Cells, so the file is closed
    // again on return.
    Package zip(fileName);
    if (!zip.isOpen())
        return fail(WorkbookText::Unreadable, fileName);

    // package -> workbook -> its first sheet and the shared strings
    QString workbook = relationOfType(relations(zip, QString()), QLatin1String("/officeDocument"));
    // Falls back to the customary location when the package names no main document.
    if (workbook.isEmpty())
        workbook = QStringLiteral("xl/workbook.xml");
    QByteArray bytes;
    if (!zip.read(workbook, &bytes))
        return fail(WorkbookText::Unreadable, fileName);
    QString firstSheetId;
    {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd() && firstSheetId.isEmpty()) {
            xml.readNext();
            // The wanted attribute is r:id, which has a namespace; a plain id without one is
            // passed over.
            if (xml.isStartElement() && xml.name() == QLatin1String("sheet"))
                for (const QXmlStreamAttribute &a : xml.attributes())
                    if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
                        firstSheetId = a.value().toString();
        }
        // Damage after the first sheet entry goes unnoticed, because the loop has already stopped
        // there.
        if (xml.hasError() && firstSheetId.isEmpty())
            return fail(WorkbookText::Unreadable, fileName);
    }
    if (firstSheetId.isEmpty())
        return fail(WorkbookText::NoSheet, fileName);
    const QHash<QString, Relation> rels = relations(zip, workbook);
    // An id without a relationship gives an empty target, which is refused below before the sheet
    // is read.
    const QString sheetPart = rels.value(firstSheetId).target;

    QStringList shared;
    const QString sharedPart = relationOfType(rels, QLatin1String("/sharedStrings"));
    // A workbook may have no shared strings. The list then stays empty, and a cell that points
    // into it fails in xlsxCellText().
    if (!sharedPart.isEmpty() && zip.read(sharedPart, &bytes)) {
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            xml.readNext();
            // Every item adds one entry, even an empty one, since cells refer to strings by
            // position.
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                shared << richText(xml);
        }
        if (xml.hasError())
            return fail(WorkbookText::Unreadable, fileName);
    }

    if (sheetPart.isEmpty() || !zip.read(sheetPart, &bytes))
        return fail(WorkbookText::Unreadable, fileName);
    auto cells = std::make_unique<Cells>();
    // room for what a sheet of this size holds, so the lists seldom move
    cells->index.reserve(bytes.size() / 64);
    // A sheet part of 6,400,000 bytes reserves 800,000 characters.
    cells->texts.reserve(bytes.size() / 8);
    QXmlStreamReader xml(bytes);
    // Starting at -1 lets the first row or cell without a reference become 0.
    int row = -1, col = -1;
    bool ok = true;
    while (ok && !xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView name = xml.name();
        if (name == QLatin1String("row")) {
            // rows and cells without references follow the one before
            bool isInt = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&isInt);
            // After a row numbered 5, index 4, a row without a number gets index 5. A number out
            // of range is treated like a missing one.
            row = isInt && r > 0 && r <= MaxRows ? r - 1 : row + 1;
            col = -1;
        } else if (name == QLatin1String("c")) {
            const QXmlStreamAttributes a = xml.attributes();
            const QStringView ref = a.value(QLatin1String("r"));
            if (ref.isEmpty()) {
                ++col;
                if (row < 0 || col >= MaxColumns)
                    ok = false;
            } else {
                // Sets the row as well as the column, so later cells without a reference continue
                // from this one.
                ok = parseRef(ref, &row, &col);
            }
            const CellType type = cellType(a.value(QLatin1String("t")));
            QString v, inlineText;
            bool hasValue = false;
            // Consumes all children up to the end of the cell, even after a bad reference, and
            // picks up the value whatever its place among them.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("v")) {
                    v = xml.readElementText();
                    hasValue = true;
                } else if (xml.name() == QLatin1String("is")) {
                    inlineText = richText(xml);
                    hasValue = true;
                } else {
                    xml.skipCurrentElement();   // formula, extensions
                }
            }
            // A cell that only carries formatting has no value and is not stored.
            if (ok && hasValue) {
                const QString text = xlsxCellText(type, v, inlineText, shared, &ok);
                // Empty text needs no entry, because looking up a missing cell gives an empty
                // string too.
                if (!text.isEmpty())
                    cells->put(row, col, text);
            }
        }
    }
    // Damage anywhere in the sheet refuses the file; the cells gathered so far go with the local
    // object.
    if (!ok || xml.hasError())
        return fail(WorkbookText::Unreadable, fileName);
    // Called after the last put() and before the sizes are read or any cell is looked up.
    cells->index.finish();
    m_rowCount = cells->index.rowCount();
    m_columnCount = cells->index.columnCount();
    m_cells = std::move(cells);
    m_kind = Kind::Xlsx;
    return true;
}

QString WorkbookReader::cellText(int row, int col) const
{
    // After close() both sizes are 0, so every position ends here and the null m_cells is not
    // reached.
    if (row < 0 || col < 0 || row >= m_rowCount || col >= m_columnCount)
        return QString();
    if (m_xls) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(m_xls->handle, unsigned(row), static_cast<unsigned short>(col), &v) != FREEXL_OK)
            return QString();
        switch (v.type) {
        case FREEXL_CELL_INT:
            return QString::number(v.value.int_value);
        case FREEXL_CELL_DOUBLE:
            // Uses the same formatter as .xlsx numbers, so a value reads alike from either format.
            return GeneralNumberText(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            // FreeXL delivers dates and times as text already, so they share the path of the
            // strings.
            return QString::fromUtf8(v.value.text_value);
        default:
            return QString();
        }
    }
    if (m_own)
        return m_own->cellText(row, col);
    // Reached only when neither of the other two holders is set, which leaves the .xlsx cells.
    return m_cells->text(row, col);
}
