/*
 * Runs the imports over a sheet of 1300 rows, cancels each one part way and checks that the
 * message, the table and the progress window agree on how many rows went in. The import runs
 * inside the button's click in startImport(), so the test cannot act between rows itself. A timer
 * does it instead: while the import lets events through, the timer reads the progress text, notes
 * it and presses the cancel button once the row is reached. The checks after the click work on
 * what the timer noted and on the one message the import left.
 */
#include "app/helpers/importprogress.h"
#include "core/data/session.h"
#include "core/files/importlayout.h"
#include "costing/tformdrwgj.h"
#include "reference/tformdrgys8.h"
#include "reference/tformdrkh2.h"
#include "reference/tformdyzl.h"
#include "testenv.h"
#include "workbookfixture.h"
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

using ImportLayout::Import;
// Lets the enum travel through addColumn() and QFETCH. The macro has to stand outside any
// namespace and before the first use.
Q_DECLARE_METATYPE(ImportLayout::Import)

namespace {
// Leaves some 700 rows after the cancel, so the import is still busy when the button is pressed.
const int Rows = 1300;      // after the headings
const int CancelAt = 600;   // past the first commit on either engine

// A sheet of the import's layout with Rows rows of new keys.
QJsonArray sheet(Import import)
{
    QJsonArray rows;
    QJsonArray heading;
    const QList<ImportLayout::Column> &columns = ImportLayout::of(import).columns;
    for (const ImportLayout::Column &c : columns)
        heading.append(c.heading);
    rows.append(heading);
    // The row number goes into every text and number, so keys do not repeat and all rows are
    // inserts; the message is later expected to say 更新0行.
    for (int i = 0; i < Rows; ++i) {
        QJsonArray row;
        for (const ImportLayout::Column &c : columns) {
            // A column without a field still gets an empty cell, or the values after it would
            // slide under the wrong headings. Otherwise the field decides: dj gives 15800.25 + i,
            // an sf field alternates true and false, and khbh in row 7 gives "khbh-7".
            if (c.field.isEmpty())
                row.append(QJsonValue());
            else if (QStringList{"dj", "dj1", "dj2", "tldj", "clbz", "mmzl", "sl"}.contains(c.field))
                row.append(15800.25 + i);
            else if (c.field.startsWith(QLatin1String("sf")))
                row.append(i % 2 == 0);
            else
                row.append(QStringLiteral("%1-%2").arg(c.field).arg(i));
        }
        rows.append(row);
    }
    return rows;
}

QString tableOf(Import import)
{
    switch (import) {
    case Import::Customers:
        return QStringLiteral("dd_khmcb");
    case Import::Materials:
        return QStringLiteral("g_ycljgb");
    case Import::Processes:
        return QStringLiteral("g_jgdjb");
    case Import::PurchasedParts:
        return QStringLiteral("g_wgjb");
    case Import::SpecialSteel:
        return QStringLiteral("g_tsjgb");
    // Two imports, each with its own window, write to the same table.
    case Import::ProcessTerms:
    case Import::TermsList:
        return QStringLiteral("g_syb");
    case Import::ProductPurchasedParts:
        return QStringLiteral("g_wgjmxb");
    // Named in place of a default, so that a compiler that checks enum switches can point out a
    // new import without a table.
    case Import::Count:
        break;
    }
    return {};
}

// Opens the import's window as its opener does and starts the import on `file`; the window
// is kept until the test ends.
std::unique_ptr<QDialog> startImport(TestEnv &env, Import import, const QString &file)
{
    env.ui.fileNames << file;
    std::unique_ptr<QDialog> d;
    const char *button = "BitBtn1";
    switch (import) {
    case Import::Customers: {
        auto *w = new TFormdrkh2;
        // This window needs the category its customers go under before it can import; the others
        // take no such call.
        w->setCategory({QStringLiteral("苏州"), QStringLiteral("0"), QString(), QStringLiteral("0")});
        d.reset(w);
        break;
    }
    case Import::ProcessTerms:
        d = std::make_unique<TFormdrgys8>();
        break;
    case Import::ProductPurchasedParts:
        d = std::make_unique<TFormdrwgj>();
        break;
    // The other five imports share one window with a button each. It asks before it starts, so a
    // Yes is queued as well.
    default: {
        d = std::make_unique<TFormdyzl>();
        env.ui.answers << QMessageBox::Yes;
        const QHash<Import, const char *> buttons{{Import::Materials, "spSkinButton1"},
                                                  {Import::Processes, "spSkinButton2"},
                                                  {Import::PurchasedParts, "spSkinButton3"},
                                                  {Import::SpecialSteel, "spSkinButton4"},
                                                  {Import::TermsList, "spSkinButton6"}};
        button = buttons.value(import);
        break;
    }
    }
    d->show();
    // Returns when the import has ended, whether finished or cancelled.
    child<QPushButton>(d.get(), button)->click();
    return d;
}
}

class TestDbImportCancel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QM_REQUIRE_ENGINE();
        TImportProgress::setRepaintEvery(0);   // 取消 is heard at the row it is pressed
    }
    void init() { Session::reset(); }

    void cancelKeepsTheRowsWritten_data()
    {
        QTest::addColumn<Import>("import");
        QTest::newRow("customers") << Import::Customers;
        QTest::newRow("materials") << Import::Materials;
        QTest::newRow("processes") << Import::Processes;
        QTest::newRow("purchased parts") << Import::PurchasedParts;
        QTest::newRow("special steel") << Import::SpecialSteel;
        QTest::newRow("terms list") << Import::TermsList;
        QTest::newRow("process terms") << Import::ProcessTerms;
        QTest::newRow("product purchased parts") << Import::ProductPurchasedParts;
    }

    // 取消 pressed while the rows go in: the import stops there, the rows written before stay
    // (over more than one transaction), and the message says how many and that they stay.
    // The window showed the rows as they went.
    void cancelKeepsTheRowsWritten()
    {
        QFETCH(Import, import);
        TestEnv env;
        const QString file = env.path(QStringLiteral("big.xlsx"));
        QVERIFY(WriteWorkbook(file, sheet(import)));

        QStringList seen;   // the progress window's texts
        bool pressed = false;
        // With an interval of 0 it fires whenever events are processed, which during the import
        // happens between rows.
        QTimer watch;
        connect(&watch, &QTimer::timeout, &watch, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // The test holds no pointer to the progress window, so it is picked out of the
                // top-level widgets by its object name.
                if (w->objectName() != QLatin1String("importProgress") || !w->isVisible())
                    continue;
                const QString text = child<QLabel>(w, "importRows")->text();
                // On an empty list the index is -1 and value() gives an empty string, so the first
                // text is kept. Later a text is added only when it differs from the last one.
                if (seen.value(seen.size() - 1) != text)
                    seen << text;
                // A text without a row number gives 0 and so cannot set off the cancel.
                const int row = QRegularExpression(QStringLiteral("^第(\\d+)行")).match(text).captured(1).toInt();
                if (row >= CancelAt && !pressed) {
                    // Set before the click, so that a tick arriving while the click is handled
                    // does not press again.
                    pressed = true;
                    QTest::mouseClick(child<QPushButton>(w, "importCancel"), Qt::LeftButton);
                }
            }
        });
        watch.start(0);
        std::unique_ptr<QDialog> d = startImport(env, import, file);
        watch.stop();

        // An import that ran through before row 600 was seen fails here, ahead of the less telling
        // checks below.
        QVERIFY(pressed);
        QVERIFY(env.ui.unexpected.isEmpty());
        const QString message = env.ui.lastText();
        // Captures the last row read, the sheet's row count, the rows added and the rows said to
        // be kept, in that order.
        const QRegularExpressionMatch m =
            QRegularExpression(
                QStringLiteral("^导入已取消，读到第(\\d+)行（共(\\d+)行）：新增(\\d+)行，更新0行，0行未导入。\\n"
                               "已写入的(\\d+)行已保存在数据库中，没有撤销；后面的行没有导入。$"))
                .match(message);
        QVERIFY2(m.hasMatch(), qPrintable(message));
        const int lastRow = m.captured(1).toInt(), added = m.captured(3).toInt();
        // The heading counts as a row, which makes 1301.
        QCOMPARE(m.captured(2).toInt(), Rows + 1);
        QCOMPARE(m.captured(4).toInt(), added);
        // stopped where it was pressed, the rows before it all written
        QVERIFY2(lastRow >= CancelAt - 1 && lastRow < CancelAt + 5, qPrintable(message));
        // Row 1 is the heading: a stop after reading row 600 means 599 customers or other records
        // added.
        QCOMPARE(added, lastRow - 1);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM ") + tableOf(import)).toInt(), added);
        // Starting a transaction would fail if the import had left one open on this connection;
        // the rollback ends the probe.
        QVERIFY(env.server().transaction());   // none left open
        QVERIFY(env.server().rollback());

        // the window counted the rows as they went in, out of the sheet's rows
        QVERIFY(seen.size() >= 3);
        const QRegularExpression shown(
            QStringLiteral("^第(\\d+)行，共%1行：新增(\\d+)行，更新0行，未导入0行$").arg(Rows + 1));
        // Each text seen must fit the whole pattern, so no update or failed row was shown at any
        // time either.
        for (const QString &text : std::as_const(seen))
            QVERIFY2(shown.match(text).hasMatch(), qPrintable(text));
        QVERIFY(shown.match(seen.last()).captured(2).toInt() >= 250);   // a transaction committed meanwhile
        // The window outlives the import, and its own bar is back at the start after a cancel.
        QCOMPARE(child<QProgressBar>(d.get(), "pg1")->value(), 0);
    }
};

QTEST_MAIN(TestDbImportCancel)
#include "test_db_importcancel.moc"
