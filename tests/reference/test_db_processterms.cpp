/*
 * Drives the process-term window, its new-term and import dialogs and its export by clicking
 * widgets found by object name, then compares the grid, the messages and the g_syb table with
 * expected values. Tests that need data call fixture() before making a Window, because the name
 * box and grid are already filled once Window is constructed. Answers, file names and dialog
 * handlers are queued in env.ui before the click that uses them, and the handlers write into
 * locals of the test. Session is reset before each test, and each test has its own TestEnv.
 */
#include "app/helpers/tlistgrid.h"
#include "core/data/dberror.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "core/files/workbookreader.h"
#include "core/files/xlswriter.h"
#include "program/tformmain.h"
#include "reference/tformdrgys8.h"
#include "reference/tformgysygl.h"
#include "testenv.h"
#include "workbookfixture.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

namespace {
// Used as the program's clock. Its day differs from the 2023-01-02 of the fixture, so the stored
// day tells a row the program wrote from one it left alone.
const QDateTime Now(QDate(2024, 3, 5), QTime(9, 30));

// Processes 车削, 车削精加工, 铣削, 攻丝M_6 and 攻丝MX6 (a name with a LIKE wildcard), with
// terms for all but 铣削.
void fixture(QSqlDatabase db)
{
    // The names go in unsorted, so the sorted name box the tests expect cannot come from the order
    // of insertion. QVERIFY returns from fixture() alone: a failed insert marks the test as
    // failed, but the calling test carries on.
    for (const char *name : {"铣削", "车削精加工", "车削", "攻丝M_6", "攻丝MX6"})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_jgdjb (gxmc, dj1, dj2) VALUES (?, 30, 30)"),
                              {QString::fromUtf8(name)}));
    // 车削 has two terms and 车削精加工 one, so a search for names beginning with 车削 gives three rows.
    // The two 攻丝 names differ only in "_" against "X", so a "_" taken as a wildcard would list two
    // rows where one is expected.
    const QList<QStringList> terms{{"车削精加工", "精车外圆Ra1.6"},
                                   {"车削", "粗车端面"},
                                   {"车削", "粗车外圆"},
                                   {"攻丝M_6", "攻M6螺纹"},
                                   {"攻丝MX6", "攻细牙螺纹"}};
    // The mnemonic 'x' is a dummy. Together with the old day it shows whether a later import
    // rewrote the row or never touched it.
    for (const QStringList &t : terms)
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_syb (gxmc, gysy, pyzjh, drq) VALUES (?, ?, 'x', ?)"),
                              {t[0], t[1], SqlDialect::toDb(db, QDate(2023, 1, 2))}));
}

// Every row of g_syb: process, term, mnemonic and day, ordered.
QStringList stored(QSqlDatabase db)
{
    // Reads the table itself, independently of the window's grid. The day is turned into ISO text
    // through dateFromDb(), so one expected string, such as 车削|粗车端面|x|2023-01-02, serves every
    // engine the tests run on.
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT gxmc, gysy, pyzjh, drq FROM g_syb ORDER BY gxmc, gysy"));
    QStringList out;
    while (q.next())
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                        SqlDialect::dateFromDb(q.value(3)).toString(Qt::ISODate));
    return out;
}

// Holds a shown window with the two widgets the tests use most. grid and combo are owned by w and
// must not be used after the Window is gone.
struct Window {
    TFormgysygl w;
    TListGrid *grid;
    QComboBox *combo;
    Window()
    {
        w.show();
        grid = child<TListGrid>(&w, "DBGrid1");
        combo = child<QComboBox>(&w, "ComboBox1");
    }
    // Gives the listed rows as "process|term" in grid order, read by field name, so a change in
    // the order of columns does not disturb the comparisons.
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->value(r, QStringLiteral("gxmc")).toString() + QLatin1Char('|')
                       + grid->value(r, QStringLiteral("gysy")).toString();
        return out;
    }
    QString count() { return child<QLabel>(&w, "sb1Count")->text(); }
    void button(const char *name) { QTest::mouseClick(child<QPushButton>(&w, name), Qt::LeftButton); }
    // Selects a name and presses BitBtn1, which runs the search. findText() gives -1 for a name
    // the box does not hold, which would leave no item selected, so pass only names that are in
    // it.
    void choose(const QString &name)
    {
        combo->setCurrentIndex(combo->findText(name));
        button("BitBtn1");
    }
};
}

// QtTest runs the private slots as tests; importFile() stands outside that section and is a plain
// helper. importWorkbooks_data() supplies the rows for importWorkbooks() and is not a test itself.
class TestDbProcessTerms : public QObject
{
    Q_OBJECT

    // Runs the import dialog on one file; what the progress bar reached, -1 when nothing ran.
    static int importFile(TestEnv &env, Window &win, const QString &file, int *result = nullptr)
    {
        // One int carries two numbers: row 7 of a bar that ends at 8 gives 7 * 1000 + 8 = 7008,
        // which can be taken apart only while the bar is shorter than 1000. The test for v > 0
        // keeps a mere reset to 0 from replacing the -1 that means nothing was taken.
        int maximum = -1;
        env.ui.fileNames << file;
        // The handler refers to maximum and result, so it has to run inside the BitBtn3 click
        // below, before this function returns. That is why both the file name and the handler are
        // queued ahead of the click.
        env.ui.dialogs << [&](QDialog *d) {
            auto *bar = child<QProgressBar>(d, "pg1");
            QObject::connect(bar, &QProgressBar::valueChanged, d, [&maximum, bar](int v) {
                if (v > 0)
                    maximum = qMax(maximum, v * 1000 + bar->maximum());   // taken rows and the bar's range
            });
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            // Read directly after the import click, so it shows whether the import itself closed
            // the dialog with a result.
            if (result)
                *result = d->result();
            return d->result();
        };
        win.button("BitBtn3");
        return maximum;
    }

private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // QtTest calls init() before each test function and again for each data row, so the three
    // workbook formats each start with a reset session.
    void init() { Session::reset(); }

    void listSearchAndDelete()
    {
        TestEnv env;
        fixture(env.server());
        Window win;
        QCOMPARE(win.w.windowTitle(), QStringLiteral("常用工艺术语管理"));
        QStringList items;
        for (int i = 0; i < win.combo->count(); ++i)
            items << win.combo->itemText(i);
        // The order is by code point: "X" (U+0058) before "_" (U+005F), and 攻 (U+653B) before 车
        // (U+8F66) before 铣 (U+94E3). 铣削 is offered although it has no term, so the names come
        // from the processes and not from the terms.
        QCOMPARE(items, (QStringList{"所有", "攻丝MX6", "攻丝M_6", "车削", "车削精加工", "铣削"}));
        QCOMPARE(win.combo->maxVisibleItems(), 35);
        QVERIFY(win.combo->isEditable());   // it reads the names typed toward
        QCOMPARE(win.combo->currentText(), QStringLiteral("所有"));
        // Within one process the terms follow code points too: 外 (U+5916) comes before 端 (U+7AEF).
        QCOMPARE(win.rows(), (QStringList{"攻丝MX6|攻细牙螺纹", "攻丝M_6|攻M6螺纹", "车削|粗车外圆", "车削|粗车端面",
                                          "车削精加工|精车外圆Ra1.6"}));
        QCOMPARE(win.count(), QStringLiteral("5"));

        // a name lists every process that begins with it, by process and term
        win.choose(QStringLiteral("车削"));
        QCOMPARE(win.rows(), (QStringList{"车削|粗车外圆", "车削|粗车端面", "车削精加工|精车外圆Ra1.6"}));
        QCOMPARE(win.count(), QStringLiteral("3"));
        // the name's "_" is itself, not any character
        win.choose(QStringLiteral("攻丝M_6"));
        QCOMPARE(win.rows(), QStringList{"攻丝M_6|攻M6螺纹"});
        win.choose(QStringLiteral("铣削"));
        // 铣削 has no terms, which gives the empty list that the next two buttons must ignore.
        QCOMPARE(win.count(), QStringLiteral("0"));
        win.button("BitBtn4");   // nothing to delete: no question
        win.button("BitBtn5");   // nor to export
        QVERIFY(env.ui.shown.isEmpty() && env.ui.unexpected.isEmpty());

        // the delete asks, removes the current row and searches again: the count follows
        win.choose(QStringLiteral("车削"));
        // Row 1 of this search is 车削|粗车端面. visualRect() answers in viewport coordinates, so the
        // click has to go to the viewport and not to the grid widget.
        win.grid->setCurrentRowIndex(1);
        QTest::mouseClick(win.grid->viewport(), Qt::LeftButton, {},
                          win.grid->visualRect(win.grid->gridModel()->index(1, 1)).center());
        QCOMPARE(win.grid->currentValue(QStringLiteral("iid")).toInt(), win.grid->value(1, QStringLiteral("iid")).toInt());
        // The answers are used in order. No leaves the three rows as they were; Yes removes one,
        // which leaves two in the list and 5 - 1 = 4 in the table.
        env.ui.answers << QMessageBox::No << QMessageBox::Yes;
        win.button("BitBtn4");
        QCOMPARE(win.count(), QStringLiteral("3"));
        QCOMPARE(env.ui.shown.last().text, QStringLiteral("您确定要删除选择的这条记录吗？"));
        QCOMPARE(env.ui.shown.last().title, QStringLiteral("询问"));
        win.button("BitBtn4");
        QCOMPARE(win.rows(), (QStringList{"车削|粗车外圆", "车削精加工|精车外圆Ra1.6"}));
        QCOMPARE(win.count(), QStringLiteral("2"));
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_syb")).toInt(), 4);

        // the export writes the list as a workbook, which reads back as it was shown
        const QString file = env.path(QStringLiteral("terms.xlsx"));
        env.ui.fileNames << file;
        win.button("BitBtn5");
        // Row 0 of the workbook is the heading, so the two terms still listed make three rows, and
        // cell (2, 1) is the term of the second one.
        WorkbookReader book;
        QVERIFY2(book.open(file), qPrintable(book.errorString()));
        QCOMPARE(book.cellText(0, 0), QStringLiteral("工序名称"));
        QCOMPARE(book.cellText(2, 1), QStringLiteral("精车外圆Ra1.6"));
        QCOMPARE(book.rowCount(), 3);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void newTermDialog()
    {
        TestEnv env;
        env.ui.fixedNow = Now;
        fixture(env.server());
        Window win;
        // This search is still in force when the dialog closes. The list read again therefore
        // shows the new 车削 term, while the one added under 铣削 appears only in the table.
        win.choose(QStringLiteral("车削"));
        QStringList seen;
        env.ui.dialogs << [&](QDialog *d) {
            auto *combo = child<QComboBox>(d, "ComboBox1");
            auto *term = child<QLineEdit>(d, "Edit1");
            auto *mnemonic = child<QLineEdit>(d, "Edit2");
            auto *date = child<QLineEdit>(d, "Edit3");
            const auto save = [d] { QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton); };
            // Five entries and not six: the dialog's box has no "所有". It starts at -1, so a
            // process must be picked on purpose before a save can succeed.
            seen << d->windowTitle() << QString::number(combo->count()) << combo->itemText(0)
                 << QString::number(combo->currentIndex()) << date->text() << QString::number(date->isVisibleTo(d))
                 << QString::number(combo->isEditable());
            save();   // no process
            combo->setCurrentIndex(combo->findText(QStringLiteral("车削")));
            save();   // no term
            term->setFocus();
            term->setText(QStringLiteral("精车螺纹"));
            seen << mnemonic->text();
            // If Enter saved, the term would be stored and cleared here, and the save() below
            // would report an empty term instead of "新增成功！", which the list of messages would
            // show.
            QTest::keyClick(term, Qt::Key_Return);         // Enter saves nothing
            date->setText(QStringLiteral("2020-01-01"));   // the hidden date is not what is stored
            save();
            // A successful save empties term and mnemonic but keeps the process and the open
            // dialog, ready for the next term of the same process.
            seen << term->text() << mnemonic->text() << combo->currentText() << QString::number(d->isVisible());
            term->setText(QStringLiteral("粗车外圆"));   // exists for 车削
            save();
            seen << term->text() << mnemonic->text();
            combo->setCurrentIndex(combo->findText(QStringLiteral("铣削")));
            term->setText(QStringLiteral("粗车外圆"));   // the same term, another process
            save();
            QTest::mouseClick(child<QPushButton>(d, "BitBtn3"), Qt::LeftButton);
            return d->result();
        };
        win.button("BitBtn2");
        QCOMPARE(seen, (QStringList{"新增常用工艺术语", "5", "攻丝MX6", "-1", "2024-03-05", "0", "0", "jclw", "", "",
                                    "车削", "1", "", ""}));
        // One message for each save() in turn: no process, no term, stored, pair exists, stored.
        // The last two use the same term, so it is the pair of process and term that must be
        // unique.
        QCOMPARE(env.ui.texts(),
                 (QStringList{"工序名称不能为空！", "工艺术语不能为空！", "新增成功！", "存在相同记录！", "新增成功！"}));
        QCOMPARE(win.rows(), (QStringList{"车削|粗车外圆", "车削|粗车端面", "车削|精车螺纹", "车削精加工|精车外圆Ra1.6"}));
        const QStringList rows = stored(env.server());
        // The dialog takes the mnemonic from the term: 精车螺纹 gives jclw. The import tests expect it
        // from the process name instead, as in cx for 车削.
        QVERIFY(rows.contains(QStringLiteral("车削|精车螺纹|jclw|2024-03-05")));
        QVERIFY(rows.contains(QStringLiteral("铣削|粗车外圆|ccwy|2024-03-05")));
        QCOMPARE(rows.size(), 7);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // The same terms written by each independent writer, and by the program itself: heading
    // row, blank rows, a row without a term, a pair twice, a pair that exists, numbers in the
    // text columns, blanks around the texts.
    void importWorkbooks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("xlwt .xls") << "terms.xls";
        QTest::newRow("openpyxl .xlsx") << "terms.xlsx";
        QTest::newRow("own .xls") << "own.xls";
    }
    void importWorkbooks()
    {
        QFETCH(QString, name);
        TestEnv env;
        env.ui.fixedNow = Now;
        fixture(env.server());
        // Counting from 0, row 1 matches a fixture pair once its blanks are trimmed (updated), row
        // 3 is new, row 6 repeats it (updated) and row 7 is new: two added and two updated. Rows
        // 2, 4, 5 and 8 lack a process or a term and are counted nowhere, not even as failed.
        const QJsonArray rows{
            QJsonArray{"工序名称", "工艺术语", "备注"},
            QJsonArray{"  车削 ", " 粗车外圆  ", "not read"},
            QJsonArray{},
            QJsonArray{"钻孔", "钻Φ8.5底孔"},
            QJsonArray{"钻孔", QJsonValue()},
            QJsonArray{QJsonValue(), "没有工序"},
            QJsonArray{"钻孔", "钻Φ8.5底孔"},
            QJsonArray{13812345678.0, 0.1 + 0.2},
            QJsonArray{QJsonValue(), QJsonValue()},
        };
        const QString file = env.path(name);
        if (name == QLatin1String("own.xls")) {
            // Only strings and numbers are written. The last row holds nothing but nulls and so
            // leaves no cell behind, and the sheet ends with row 7.
            auto xls = XlsBegin(file);
            for (int r = 0; r < rows.size(); ++r)
                for (int c = 0; c < rows[r].toArray().size(); ++c) {
                    const QJsonValue v = rows[r].toArray()[c];
                    if (v.isString())
                        XlsWriteLabel(*xls, quint16(r), quint16(c), v.toString());
                    else if (v.isDouble())
                        XlsWriteNumber(*xls, quint16(r), quint16(c), v.toDouble());
                }
            QVERIFY(XlsEnd(*xls));
        } else {
            QVERIFY(WriteWorkbook(file, rows));
        }
        Window win;
        int result = -1;
        const int progress = importFile(env, win, file, &result);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(env.ui.texts(), QStringList{"导入完成：新增2行，更新2行，0行未导入。\n已写入的4行已保存在数据库中。"});
        // the last row taken (a row without either text does not move the bar) of a bar as
        // long as the sheet; the bar is back at 0
        QCOMPARE(progress, 8 * 1000 + 8);
        // Numbers become plain text: 13812345678 without an exponent, and 0.1 + 0.2, which as a
        // double is 0.30000000000000004, as 0.3. The updated pair 车削|粗车外圆 has its dummy mnemonic
        // and old day replaced; the four pairs not in the workbook keep theirs.
        const QStringList want{"13812345678|0.3|13812345678|2024-03-05",
                               "攻丝MX6|攻细牙螺纹|x|2023-01-02",
                               "攻丝M_6|攻M6螺纹|x|2023-01-02",
                               "车削|粗车外圆|cx|2024-03-05",
                               "车削|粗车端面|x|2023-01-02",
                               "车削精加工|精车外圆Ra1.6|x|2023-01-02",
                               "钻孔|钻Φ8.5底孔|zk|2024-03-05"};
        QCOMPARE(stored(env.server()), want);
        QCOMPARE(win.count(), QStringLiteral("5"));   // the count of the last search
        QCOMPARE(win.grid->rowCount(), 7);            // the list is read again

        // a second import leaves each pair once
        importFile(env, win, file);
        QCOMPARE(stored(env.server()), want);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // What the program exported comes back in.
    void importOwnExport()
    {
        TestEnv env;
        env.ui.fixedNow = Now;
        fixture(env.server());
        Window win;
        const QString file = env.path(QStringLiteral("exported.xlsx"));
        // No name was chosen, so the export holds all five terms. The delete leaves the two of 车削,
        // which the import then updates, and the other three are added again.
        env.ui.fileNames << file;
        win.button("BitBtn5");
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DELETE FROM g_syb WHERE gxmc <> '车削'")));
        importFile(env, win, file);
        QCOMPARE(stored(env.server()).size(), 5);
        // Latin letters, digits and "_" pass into the mnemonic unchanged; only the Chinese
        // characters are turned into initials.
        QVERIFY(stored(env.server()).contains(QStringLiteral("攻丝M_6|攻M6螺纹|gsM_6|2024-03-05")));
        QCOMPARE(env.ui.texts(), QStringList{"导入完成：新增3行，更新2行，0行未导入。\n已写入的5行已保存在数据库中。"});
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // A file no reader takes: the message names it, nothing is written, the dialog stays.
    void importDamaged()
    {
        TestEnv env;
        fixture(env.server());
        QVERIFY(WriteWorkbook(env.path("whole.xls"),
                              QJsonArray{QJsonArray{"工序名称", "工艺术语"}, QJsonArray{"钻孔", "钻孔"}}));
        QFile whole(env.path("whole.xls"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile cut(env.path("cut.xls"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Half of a valid workbook begins like a real file, so the reader has to notice the
        // missing rest. The close() that follows writes out buffered data before the program opens
        // the file.
        cut.write(whole.read(whole.size() / 2));
        cut.close();
        const QStringList before = stored(env.server());
        Window win;
        bool stillOpen = false;
        // The empty name stands for a cancelled file choice and serves the first click, the cut
        // file serves the second. Only one message is expected afterwards, so cancelling is
        // silent.
        env.ui.fileNames << QString() << env.path("cut.xls");
        env.ui.dialogs << [&](QDialog *d) {
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);   // cancelled
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            stillOpen = d->isVisible();
            return d->result();
        };
        win.button("BitBtn3");
        QVERIFY(stillOpen);
        QCOMPARE(env.ui.texts(),
                 QStringList{WorkbookText::Unreadable.arg(QDir::toNativeSeparators(env.path("cut.xls")))});
        QCOMPARE(stored(env.server()), before);
    }

    // A row the database refuses is rolled back alone and reported; the rows before and after
    // it, across the transactions of a few hundred rows, stay written.
    void importRowFailure()
    {
        TestEnv env;
        env.ui.fixedNow = Now;
        fixture(env.server());
        QSqlDatabase db = env.server();
        // The same refusal in two dialects. After an error PostgreSQL accepts nothing more in the
        // transaction until a rollback, at least to a savepoint, whereas RAISE(ABORT) undoes only
        // the failing statement. Keeping the rows before the refused one therefore asks more of
        // the import on PostgreSQL.
        if (TestEnv::wantsPostgres()) {
            QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE FUNCTION refuse_term() RETURNS trigger AS $$ BEGIN "
                                                     "IF NEW.gysy = '坏术语' THEN RAISE EXCEPTION 'refused'; END IF; "
                                                     "RETURN NEW; END $$ LANGUAGE plpgsql")));
            QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE TRIGGER refuse_term BEFORE INSERT ON g_syb FOR EACH ROW "
                                                     "EXECUTE FUNCTION refuse_term()")));
        } else {
            QVERIFY(TestEnv::exec(
                db, QStringLiteral("CREATE TRIGGER refuse_term BEFORE INSERT ON g_syb "
                                   "WHEN NEW.gysy = '坏术语' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        }
        QJsonArray rows{QJsonArray{"工序名称", "工艺术语"}};
        // Padding to three digits gives 镗孔000 to 镗孔599, all different, so each accepted row is an
        // insert and none an update.
        for (int i = 0; i < 600; ++i)
            rows.append(QJsonArray{QStringLiteral("镗孔%1").arg(i, 3, 10, QLatin1Char('0')),
                                   i == 300 ? QStringLiteral("坏术语") : QStringLiteral("精镗Φ%1").arg(i)});
        QVERIFY(WriteWorkbook(env.path("many.xlsx"), rows));
        Window win;
        importFile(env, win, env.path("many.xlsx"));
        // Sheet rows are reported from 1 and the heading takes the first, so i = 0 is row 2 and
        // the refused i = 300 is row 302.
        QCOMPARE(
            env.ui.texts(),
            QStringList{QStringLiteral("导入完成：新增599行，更新0行，1行未导入。\n已写入的599行已保存在数据库中。\n")
                        + ImportText::RowFailed.arg(302).arg(DbError::failure(QString()).message())});
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_syb WHERE gxmc LIKE '镗孔%'")).toInt(), 599);
        // The direct neighbours of the refused row, which would be the first to go if more than
        // that row were rolled back.
        QCOMPARE(
            TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM g_syb WHERE gxmc = '镗孔299' OR gxmc = '镗孔301'")).toInt(),
            2);
    }

    void templatesAndMenu()
    {
        TestEnv env;
        QStringList seen;
        // The link is activated by emitting the label's signal, which spares finding the link's
        // position in the text. Rejected closes the dialog without an import.
        env.ui.dialogs << [&seen](QDialog *d) {
            seen << d->windowTitle() << QString::number(child<QLabel>(d, "lblNodeIndex")->isVisibleTo(d));
            emit child<QLabel>(d, "Label2")->linkActivated(QStringLiteral("template"));
            return int(QDialog::Rejected);
        };
        {
            // The block destroys this window before the main form is created, so the instance
            // checked later is the one the menu opened.
            Window win;
            win.button("BitBtn3");
        }
        QCOMPARE(seen, (QStringList{"导入工艺名称", "0"}));
        QCOMPARE(env.ui.opened.size(), 1);
        QCOMPARE(QDir::cleanPath(env.ui.opened.first().toLocalFile()),
                 QDir::cleanPath(env.path(QStringLiteral("导入模板"))));

        // the hidden menu item opens the window; "返回" closes it with its frame
        TFormmain m;
        m.show();
        // Stopped before the event loop gets to run, so that the timer cannot fire in the middle
        // of the test.
        m.loginTimer()->stop();
        QVERIFY(!m.menuItem(QStringLiteral("N13"))->isVisible());
        m.menuItem(QStringLiteral("N13"))->trigger();
        TFormgysygl *w = TFormmain::instance<TFormgysygl>();
        QVERIFY(w && w->isVisible());
        QTest::mouseClick(child<QPushButton>(w, "BitBtn6"), Qt::LeftButton);
        // Closing may finish only when later events are handled, so this keeps the event loop
        // running until the instance is gone.
        QTRY_VERIFY(!TFormmain::instance<TFormgysygl>());
        QVERIFY(env.ui.unexpected.isEmpty());
    }
};

QTEST_MAIN(TestDbProcessTerms)
#include "test_db_processterms.moc"
