// A workshop's longest list: 200,000 rows of 10 columns, read whole through the reader's
// child; the same sheet against a lower cell limit is refused with the limit and its size.
#include "core/data/numbertext.h"
#include "core/files/workbookreader.h"
#include "core/files/xlsxbook.h"
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const int Rows = 200000;   // and the heading row
const int Columns = 10;

// Pads the number to six digits, so row 1 gives WL000001 and row 200000 gives WL200000.
QString code(int r) { return QStringLiteral("WL%1").arg(r, 6, 10, QLatin1Char('0')); }
// Repeats every 97 rows, so the 200,000 cells of this column hold only 97 different texts.
QString name(int r) { return QStringLiteral("数控车削粗车外圆Φ%1±0.02").arg(r % 97); }
// Steps of 0.25 are exact in binary, so row 1 is exactly 15800.5 and the last row 65800.25.
double price(int r) { return 15800.25 + r * 0.25; }
}

// Both tests read the one workbook that initTestCase writes into the temporary directory, and
// neither changes it. If writing it fails, QtTest runs neither test.
class TestWorkbookBig : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_file;

private slots:
    void initTestCase()
    {
        m_file = m_dir.filePath(QStringLiteral("客户清单.xlsx"));
        XlsxBook book;
        QVERIFY(book.open(m_file));
        for (int c = 0; c < Columns; ++c)
            book.writeString(0, c, QStringLiteral("栏目%1").arg(c + 1));
        for (int r = 1; r <= Rows; ++r) {
            book.writeString(r, 0, code(r));
            book.writeString(r, 1, name(r));
            book.writeNumber(r, 2, price(r));
            // Too large for 32 bits but far below 2^53, so the double holds each whole number
            // exactly and the read test can compare it with integer text.
            book.writeNumber(r, 3, 13812345678.0 + r);
            book.writeString(r, 4, QStringLiteral("苏州市吴中区"));
            book.writeString(r, 5, QStringLiteral("张工"));
            book.writeNumber(r, 6, r % 50);
            book.writeString(r, 7, QStringLiteral("Q235"));
            // Rows divisible by 7 store 0, which must still come back as text and not as an empty
            // cell.
            book.writeNumber(r, 8, 0.3335 * (r % 7));
            book.writeString(r, 9, r % 3 ? QStringLiteral("备注") : QStringLiteral("加急"));
        }
        QVERIFY(book.close());
    }
    // Runs after each test, even one that failed early, so the lowered cell limit can't reach a
    // later open.
    void cleanup() { WorkbookReader::setChildLimits({}); }

    void readsWhole()
    {
        WorkbookReader r;
        QVERIFY2(r.open(m_file), qPrintable(r.errorString()));
        QCOMPARE(r.kind(), WorkbookReader::Kind::Xlsx);
        QCOMPARE(r.rowCount(), Rows + 1);
        QCOMPARE(r.columnCount(), Columns);
        QCOMPARE(r.cellText(0, 9), QStringLiteral("栏目10"));
        // The heading is row 0, so data row r sits at index r and the helpers give its expected
        // values directly.
        for (const int row : {1, 4567, 123457, Rows}) {
            QCOMPARE(r.cellText(row, 0), code(row));
            QCOMPARE(r.cellText(row, 1), name(row));
            QCOMPARE(r.cellText(row, 2), GeneralNumberText(price(row)));
            QCOMPARE(r.cellText(row, 3), QString::number(13812345678LL + row));
            QCOMPARE(r.cellText(row, 8), GeneralNumberText(0.3335 * (row % 7)));
            QCOMPARE(r.cellText(row, 9), row % 3 ? QStringLiteral("备注") : QStringLiteral("加急"));
        }
        // Rows is the last valid row, but Columns is one past the last column, 9; reading there
        // gives an empty text.
        QCOMPARE(r.cellText(Rows, Columns), QString());
        qint64 filled = 0;
        for (int row = 0; row < r.rowCount(); ++row)
            for (int col = 0; col < r.columnCount(); ++col)
                filled += !r.cellText(row, col).isEmpty();
        QCOMPARE(filled, qint64(Rows + 1) * Columns);   // a 0 is a cell too
    }

    // Over the limit, the refusal says which limit and how large the sheet is, and that
    // nothing was imported.
    void refusalNamesLimitAndSize()
    {
        // The third value is the cell limit. The sheet has 200001 × 10 = 2000010 cells, over by
        // just the ten of one row. It must be set before open.
        WorkbookReader::setChildLimits({60000, 1024, 2000000});
        WorkbookReader r;
        QVERIFY(!r.open(m_file));
        QVERIFY(!r.isOpen());
        QCOMPARE(r.errorString(),
                 QStringLiteral("文件“%1”超出了导入的限度：工作表有2000010个有内容的单元格（200001行×10列），"
                                "限度是2000000个单元格，没有导入任何数据。")
                     .arg(QDir::toNativeSeparators(m_file)));
    }
};

QTEST_GUILESS_MAIN(TestWorkbookBig)
#include "test_workbookreader_big.moc"
