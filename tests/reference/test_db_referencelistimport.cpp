/*
 * Runs the five list imports of TFormdyzl through their buttons, from a workbook in the test's
 * directory to the rows left in the database. Answers and file names are queued in env.ui before
 * the click, because the question and the file choice come up while the click is still being
 * handled. stored() then turns the list's table into one text per row, which is compared with
 * expected texts or with those taken before the import. Where an imported date is compared,
 * fixedNow has to be set before the run. One further test opens the dialog from the main window.
 */
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "core/data/tabledesc.h"
#include "program/tformmain.h"
#include "reference/tformdyzl.h"
#include "testenv.h"
#include "workbookfixture.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using List = ReferenceImport::List;
// addColumn and QFETCH need List as a metatype. The macro has to stand outside any namespace and
// before their first use with this type.
Q_DECLARE_METATYPE(ReferenceImport::List)

namespace {
// The clock given to the imports, so a row they date reads 2024-03-05; fixture() dates its rows
// 2023-01-02, which tells an untouched row from a written one.
const QDateTime Now(QDate(2024, 3, 5), QTime(10, 0));
const QJsonValue Empty;   // an empty cell

// What each import's table holds, one "a|b|…" text per row; Booleans as 是/否, dates as
// yyyy-MM-dd, numbers in their shortest form.
QString selectOf(List list)
{
    // The column order here is the order of the cells in the expected texts, so the two change
    // together. The expected rows stand in code-point order, not in pinyin order: 圆钢 (U+5706)
    // comes before 钢板 (U+94A2).
    switch (list) {
    case List::Materials:
        return QStringLiteral("SELECT clbh, clmcgg, xhgg, dj1, dj2, tldj, clbz, pyzjh, dw, jiid, drq FROM g_ycljgb "
                              "ORDER BY clmcgg, xhgg");
    case List::Processes:
        return QStringLiteral(
            "SELECT gxmc, dj1, dj2, sfzl, sfrcl, sfbmcl, bzsm, pyzjh, dw, sfag, jiid, drq FROM g_jgdjb "
            "ORDER BY gxmc");
    case List::PurchasedParts:
        return QStringLiteral(
            "SELECT wlbh, wlmc, pyzjh, xh, gg, dw, dj, gysmc, lxr, lxdh, czhm, wgjlb, jiid, zdbh, drq "
            "FROM g_wgjb ORDER BY wlbh");
    case List::SpecialSteel:
        return QStringLiteral("SELECT gclx, gcxh, mmzl, dj, pyzjh, drq FROM g_tsjgb ORDER BY gclx, gcxh");
    case List::ProcessTerms:
        return QStringLiteral("SELECT gxmc, gysy, pyzjh, drq FROM g_syb ORDER BY gxmc, gysy");
    }
    return {};
}

QStringList stored(QSqlDatabase db, List list)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(selectOf(list)))
        return {QStringLiteral("failed: ") + q.lastError().text()};
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i) {
            const QString name = q.record().fieldName(i);
            const QVariant v = q.value(i);
            if (v.isNull())
                cells << QString();
            else if (name.startsWith(QLatin1String("sf")))
                cells << (BoolFromDb(v) ? QStringLiteral("是") : QStringLiteral("否"));
            else if (name == QLatin1String("drq"))
                cells << SqlDialect::dateFromDb(v).toString(QStringLiteral("yyyy-MM-dd"));
            else if (name.startsWith(QLatin1String("dj")) || name == QLatin1String("tldj")
                     || name == QLatin1String("clbz") || name == QLatin1String("mmzl"))
                cells << QString::number(v.toDouble(), 'g', 15);
            else
                cells << v.toString();
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// One record of each list entered by hand before the import: codes, categories, units and
// flags of their own, and a picture for the material.
void fixture(QSqlDatabase db)
{
    const QVariant old = SqlDialect::toDb(db, QDate(2023, 1, 2));
    // Name and spec match the first data row of the materials sheet, while clbh, dw and jiid are
    // in no column of it and must survive the import. The mnemonic must not: gbx differs from the
    // gb that the name yields, so the expected gb shows it was written anew.
    QVERIFY(TestEnv::exec(
        db,
        QStringLiteral(
            "INSERT INTO g_ycljgb (clbh, clmcgg, xhgg, pyzjh, dj1, dj2, tldj, clbz, dw, cllb, jiid, fid, drq) "
            "VALUES ('A1', '钢板', 'δ3', 'gbx', 4, 4, 0, 7.8, 'kg', '板材', 7, 3, ?)"),
        {old}));
    // Tied to the material by clbh A1; an import that deleted the row and inserted it again
    // without its code would leave the picture without an owner.
    QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_ycltpb (clbh, clmc, tpmc) VALUES ('A1', '钢板', '正面')")));
    // sfzl starts off and sfag on. The sheet's true has to switch sfzl on, whereas sfag, dw and
    // jiid have no column there and keep their values; 是 in the sheet leaves sfbmcl off.
    QVERIFY(TestEnv::exec(
        db,
        QStringLiteral("INSERT INTO g_jgdjb (gxmc, pyzjh, dj1, dj2, dw, sfzl, sfag, bzsm, mclb, jiid, drq) "
                       "VALUES ('车削', 'cx', 1, 1, '小时', ?, ?, '旧', '机加工', 5, ?)"),
        {false, true, old}));
    QVERIFY(TestEnv::exec(db,
                          QStringLiteral("INSERT INTO g_wgjb (wlbh, wlmc, pyzjh, lxr, wgjlb, jiid, zdbh, drq) "
                                         "VALUES ('W0070000001', '螺栓', 'ls', '王工', '螺栓', 6, 'W0070000001', ?)"),
                          {old}));
    QVERIFY(TestEnv::exec(
        db, QStringLiteral("INSERT INTO g_tsjgb (gclx, gcxh, mmzl, dj, pyzjh, drq) VALUES ('模具钢', 'Cr12MoV', 1, 20, 'mjg', ?)"),
        {old}));
    // 精车 is not in the sheet under this process, so the row must keep even its old date: an import
    // adds and updates, it does not empty the table first.
    QVERIFY(TestEnv::exec(
        db, QStringLiteral("INSERT INTO g_syb (gxmc, gysy, pyzjh, drq) VALUES ('车削', '精车', 'cx', ?)"), {old}));
}

// Runs one import of the dialog: the question answered yes, the file chosen. The progress
// bar's largest value and its maximum are kept.
struct Dialog {
    TFormdyzl d;
    int maxSeen = 0;
    Dialog()
    {
        d.show();
        // The bar is back at 0 when run() returns, so its highest value can only be caught on the
        // way. maxSeen is not reset between runs of one Dialog.
        QObject::connect(child<QProgressBar>(&d, "pg1"), &QProgressBar::valueChanged, &d,
                         [this](int v) { maxSeen = qMax(maxSeen, v); });
    }
    QPushButton *button(List list)
    {
        // Indexed by the enumerator's number, so List has to count from 0 in the order of these
        // names. spSkinButton5 is left out: the fifth list belongs to spSkinButton6.
        static const char *names[] = {"spSkinButton1", "spSkinButton2", "spSkinButton3", "spSkinButton4", "spSkinButton6"};
        return child<QPushButton>(&d, names[int(list)]);
    }
    void run(TestEnv &env, List list, const QString &file)
    {
        env.ui.answers << QMessageBox::Yes;
        env.ui.fileNames << file;
        button(list)->click();   // the hidden ones too
    }
};
}

class TestDbReferenceListImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void init() { Session::reset(); }

    void reachedFromTheHiddenNavigationButton()
    {
        TestEnv env;
        TFormmain main;
        auto *nav = child<QPushButton>(&main, "spSkinButton4");
        QCOMPARE(nav->text(), QStringLiteral("导入客户资料"));
        // main is not shown, so isVisible() would be false for its children in any case;
        // isVisibleTo() asks whether the button would stay hidden once the window is shown.
        QVERIFY(!nav->isVisibleTo(&main));
        QStringList seen;
        env.ui.dialogs << [&](QDialog *d) {
            seen << d->windowTitle();
            // A widget in the wrong state adds its name to seen. The comparison below expects
            // three texts and nothing else, so a failure prints which widget it was.
            for (const char *hidden : {"spSkinButton1", "Label1", "spSkinButton2", "Label2", "spSkinButton3", "Label3",
                                       "spSkinButton4", "Label4"})
                if (child<QWidget>(d, hidden)->isVisible())
                    seen << hidden;
            for (const char *shown : {"spSkinButton6", "Label7", "spSkinButton5", "Label5", "Label6", "pg1"})
                if (!child<QWidget>(d, shown)->isVisible())
                    seen << shown;
            seen << child<QPushButton>(d, "spSkinButton6")->text() << child<QLabel>(d, "Label7")->accessibleName();
            emit child<QLabel>(d, "Label7")->linkActivated(QStringLiteral("template"));
            QTest::mouseClick(child<QPushButton>(d, "spSkinButton5"), Qt::LeftButton);
            return d->result();
        };
        nav->click();
        QCOMPARE(seen, (QStringList{"导入资料信息", "工艺工序术语表", "工艺工序术语表设置模板"}));
        QCOMPARE(env.ui.opened.size(), 1);
        QCOMPARE(QDir::cleanPath(env.ui.opened.first().toLocalFile()),
                 QDir::cleanPath(env.path(QStringLiteral("导入模板"))));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // Each import on a workbook written by xlwt: the heading row, a blank row, a row without
    // a key (left out, deleting nothing), a key twice (one row), numbers in text columns and
    // text in number columns; what the sheet does not carry stays with a record entered by hand.
    void imports_data()
    {
        QTest::addColumn<List>("list");
        QTest::addColumn<QJsonArray>("rows");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("message");

        // The trimmed 钢板 with δ3 meets the record A1 and updates it; the repeated key updates it
        // again, so 15800.5 wins over 15800.25. 圆钢 is new, its number 20 stored as text and its
        // text "5" as a number. That is 1 added and 2 updated, 3 written; the row without a name
        // is the 1 left out, and the blank row is in no count. 七点八五 becomes 0 and is reported, an
        // empty price becomes 0 in silence.
        QTest::newRow("materials")
            << List::Materials
            << QJsonArray{QJsonArray{"材料名称", "规格", "厂内单价", "外协单价", "调料单价", "比重"},
                          QJsonArray{" 钢板 ", "δ3", 15800.25, 16000, 0.1, 7.85},
                          QJsonArray{},
                          QJsonArray{"圆钢", 20, "5", 5.5, Empty, "七点八五"},
                          QJsonArray{Empty, "Φ30", 1, 1, 1, 1},
                          QJsonArray{"钢板", "δ3", 15800.5, 16000, 0.1, 7.85}}
            << "您确定要导入原材料及价格定义表吗，如果是，则原有的客户信息数据会被覆盖"
            << QStringList{"|圆钢|20|5|5.5|0|0|yg|||2024-03-05", "A1|钢板|δ3|15800.5|16000|0.1|7.85|gb|kg|7|2024-03-05"} << "导入完成：新增1行，更新2行，1行未导入。\n已写入的3行已保存在数据库中。\n有1个数值单元格不是数字，已按0导入。";

        // Booleans: the word true in any case and a truth value TRUE (an Excel 97 file keeps
        // it as the number 1, so a 1 counts as true); a Chinese yes does not
        QTest::newRow("processes") << List::Processes
                                   << QJsonArray{QJsonArray{"工序名称", "厂内单价", "外协单价", "是否重量",
                                                            "是否热处理", "是否表面处理", "备注"},
                                                 QJsonArray{"车削", 12.5, 15, "true", "True", "是", "粗加工"},
                                                 QJsonArray{"铣削", 20, 22, true, "TRUE", 1, Empty},
                                                 QJsonArray{"钻孔", "abc", 3, false, "FALSE", "否", 8},
                                                 QJsonArray{Empty, 1, 1, "true", "true", "true", "x"}}
                                   << "您确定要导入原工序名称及加工单价明细表吗，如果是，则原有的客户信息数据会被覆盖"
                                   << QStringList{"车削|12.5|15|是|是|否|粗加工|cx|小时|是|5|2024-03-05",
                                                  "钻孔|0|3|否|否|否|8|zk||否||2024-03-05",
                                                  "铣削|20|22|是|是|是||xx||否||2024-03-05"}
                                   << "导入完成：新增2行，更新1行，1行未导入。\n已写入的3行已保存在数据库中。\n有1个数"
                                      "值单元格不是数字，已按0导入。";

        // The phone arrives as the number 13812345678 and has to be stored digit by digit, not as
        // 1.38123e+10. LM-12 has only six cells: the missing ones count as empty, and its price,
        // given as the text 0.35, is still a number, so no cell is reported. The row without a
        // code is left out even though it has a name.
        QTest::newRow("purchased parts") << List::PurchasedParts
                                         << QJsonArray{QJsonArray{"物料编号", "物料名称", "型号", "规格", "单位",
                                                                  "单价", "供应商", "电话", "传真"},
                                                       QJsonArray{"W0070000001", "六角螺栓", "M12×60", "8.8级", "个",
                                                                  1.25, "宁波紧固件厂", 13812345678.0, "0574-88812346"},
                                                       QJsonArray{"LM-12", "螺母", 12, Empty, "个", "0.35"},
                                                       QJsonArray{Empty, "没有编号", "M8"}}
                                         << "您确定要导入外购件信息库清单吗，如果是，则原有的信息数据会被覆盖"
                                         << QStringList{"LM-12|螺母|lm|12||个|0.35||||||||2024-03-05",
                                                        "W0070000001|六角螺栓|ljls|M12×60|8.8级|个|1.25|宁波紧固件厂|"
                                                        "王工|13812345678|0574-88812346|螺栓|6|"
                                                        "W0070000001|2024-03-05"}
                                         << "导入完成：新增1行，更新1行，1行未导入。\n已写入的2行已保存在数据库中。";

        // Type and model form the key. The first Φ20 row adds 2.47 and 18.5, the second updates it
        // to 2.466 and 19, and the record from fixture() is the other update, which makes 1 added
        // and 2 updated. 十二 overwrites the stored weight 1 with 0, and the mnemonic mjg is
        // expected to be empty afterwards.
        QTest::newRow("special steel")
            << List::SpecialSteel
            << QJsonArray{QJsonArray{"钢材类型", "钢材型号", "每米重量", "单价"},
                          QJsonArray{"不锈钢圆钢", "Φ20", 2.47, 18.5}, QJsonArray{"不锈钢圆钢", "Φ20", 2.466, 19},
                          QJsonArray{"模具钢", "Cr12MoV", "十二", 25}, QJsonArray{Empty, "Φ30", 1, 1}}
            << "您确定要导入特殊钢信息表吗，如果是，则原有的信息数据会被覆盖"
            << QStringList{"不锈钢圆钢|Φ20|2.466|19||2024-03-05", "模具钢|Cr12MoV|0|25||2024-03-05"} << "导入完成：新增1行，更新2行，1行未导入。\n已写入的3行已保存在数据库中。\n有1个数值单元格不是数字，已按0导入。";

        // A term may be empty, a process may not: 车削 without a term becomes a row of its own. With
        // the repeated 粗车外圆 as the one update, three rows are new. This import leaves drq empty,
        // unlike the other four.
        QTest::newRow("process terms")
            << List::ProcessTerms << QJsonArray{QJsonArray{"工序名称", "工艺术语"}, QJsonArray{"车削", " 粗车外圆 "},
                                                QJsonArray{"车削", Empty},          QJsonArray{"车削", "粗车外圆"},
                                                QJsonArray{Empty, "没有工序"},      QJsonArray{13812345678.0, 0.3}}
            << "您确定要导入工艺工序术语信息表吗，如果是，则原有的信息数据会被覆盖"
            << QStringList{"13812345678|0.3|13812345678|", "车削||cx|", "车削|粗车外圆|cx|", "车削|精车|cx|2023-01-02"}
            << "导入完成：新增3行，更新1行，1行未导入。\n已写入的4行已保存在数据库中。";
    }
    void imports()
    {
        QFETCH(List, list);
        QFETCH(QJsonArray, rows);
        QFETCH(QString, question);
        QFETCH(QStringList, after);
        QFETCH(QString, message);
        TestEnv env;
        env.ui.fixedNow = Now;
        fixture(env.server());
        const QString file = env.path(QStringLiteral("list.xls"));
        QVERIFY(WriteWorkbook(file, rows));
        Dialog dialog;
        dialog.run(env, list, file);
        QCOMPARE(env.ui.shown.first().text, question);
        QCOMPARE(env.ui.shown.first().title, QStringLiteral("询问"));
        QCOMPARE(stored(env.server(), list), after);
        QCOMPARE(env.ui.lastText(), message);
        QCOMPARE(dialog.maxSeen, rows.size());   // a bar as long as the sheet, back at 0
        QCOMPARE(child<QProgressBar>(&dialog.d, "pg1")->maximum(), rows.size());
        QCOMPARE(child<QProgressBar>(&dialog.d, "pg1")->value(), 0);
        QVERIFY(dialog.d.isVisible());   // imports can follow one another
        // the material's picture still belongs to it
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_ycltpb WHERE clbh = 'A1'")).toInt(),
                 1);

        // the same sheet again changes nothing but the counts
        env.ui.clear();
        // Now a row with a key finds its record. Duplicates come in the same order, so the
        // materials price passes through 15800.25 once more and ends at 15800.5.
        dialog.run(env, list, file);
        QCOMPARE(stored(env.server(), list), after);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void headingsOnlyImportNothing_data()
    {
        QTest::addColumn<List>("list");
        for (List l : {List::Materials, List::Processes, List::PurchasedParts, List::SpecialSteel, List::ProcessTerms})
            QTest::newRow(qPrintable(QString::number(int(l)))) << l;
    }
    void headingsOnlyImportNothing()
    {
        QFETCH(List, list);
        TestEnv env;
        fixture(env.server());
        const QStringList before = stored(env.server(), list);
        const QString file = env.path(QStringLiteral("headings.xls"));
        // One set of headings serves all five lists, though imports_data heads their sheets
        // differently: the first row is passed over whatever it says, and it is not counted as
        // left out.
        QVERIFY(WriteWorkbook(file, QJsonArray{QJsonArray{"名称", "规格", "单价"}}));
        Dialog dialog;
        dialog.run(env, list, file);
        QCOMPARE(env.ui.lastText(), QStringLiteral("导入完成：新增0行，更新0行，0行未导入。"));
        QCOMPARE(stored(env.server(), list), before);
    }

    // "no" asks for no file; a cancelled file choice and a file no reader takes write nothing.
    void nothingWithoutAFile()
    {
        TestEnv env;
        fixture(env.server());
        const QStringList before = stored(env.server(), List::Materials);
        Dialog dialog;
        env.ui.answers << QMessageBox::No;
        dialog.button(List::Materials)->click();
        QCOMPARE(env.ui.shown.size(), 1);
        env.ui.answers << QMessageBox::Yes;
        // An empty name is what a cancelled file choice returns. The second question is then the
        // last thing shown; no message follows.
        env.ui.fileNames << QString();
        dialog.button(List::Materials)->click();
        QCOMPARE(env.ui.shown.size(), 2);

        const QString file = env.path(QStringLiteral("broken.xls"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 not a workbook", 40));
        f.close();
        env.ui.clear();
        dialog.run(env, List::Materials, file);
        QCOMPARE(env.ui.shown.size(), 2);
        QVERIFY2(env.ui.lastText().contains(QStringLiteral("broken.xls")), qPrintable(env.ui.lastText()));
        QCOMPARE(stored(env.server(), List::Materials), before);
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // A workbook saved with a longer second sheet active: the rows come from the first sheet,
    // and so does their count.
    void firstSheetIsRead()
    {
        TestEnv env;
        env.ui.fixedNow = Now;
        const QString file = env.path(QStringLiteral("two.xls"));
        QJsonArray second{QJsonArray{"材料名称", "规格"}};
        for (int i = 0; i < 5; ++i)
            second.append(QJsonArray{QStringLiteral("第二页%1").arg(i), "x", 1});
        // The price stands under no heading and still lands in dj1, so columns go by position. The
        // first sheet has 2 rows and the second 6, so the maximum of 2 checked below tells whose
        // length was taken.
        QVERIFY(WriteWorkbook(file, QJsonArray{QJsonArray{"材料名称", "规格"}, QJsonArray{"扁钢", "20×4", 3.5}}, second));
        Dialog dialog;
        dialog.run(env, List::Materials, file);
        QCOMPARE(env.ui.lastText(),
                 QStringLiteral("导入完成：新增1行，更新0行，0行未导入。\n已写入的1行已保存在数据库中。"));
        QCOMPARE(stored(env.server(), List::Materials), QStringList{"|扁钢|20×4|3.5|0|0|0|bg|||2024-03-05"});
        QCOMPARE(child<QProgressBar>(&dialog.d, "pg1")->maximum(), 2);
    }

    // An .xlsx file keeps a truth value as TRUE.
    void xlsxTruthValues()
    {
        TestEnv env;
        const QString file = env.path(QStringLiteral("processes.xlsx"));
        QVERIFY(WriteWorkbook(
            file, QJsonArray{QJsonArray{"工序名称", "厂内单价", "外协单价", "是否重量", "是否热处理", "是否表面处理"},
                             QJsonArray{"磨削", 30, 35, true, false, "true"}}));
        Dialog dialog;
        dialog.run(env, List::Processes, file);
        // Cut before drq, whose date is not fixed in this test. value(0) gives an empty text if
        // nothing was stored, so the comparison then fails instead of reading past the list.
        QCOMPARE(stored(env.server(), List::Processes).value(0).section(QLatin1Char('|'), 0, 5),
                 QStringLiteral("磨削|30|35|是|否|是"));
    }
};

QTEST_MAIN(TestDbReferenceListImport)
#include "test_db_referencelistimport.moc"
