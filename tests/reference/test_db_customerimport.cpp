#include "core/data/dberror.h"
#include "core/data/session.h"
#include "customerfixture.h"
#include "reference/tformdrkh2.h"
#include "testenv.h"
#include "workbookfixture.h"
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace CustomerFixture;

namespace {
const QJsonArray Heading{"客户编号", "客户名称", "地址", "联系人", "电话", "传真", "开户银行", "账号", "税号", "备注"};

// A customer row of the sheet: A code, B name, C address, D contact, E telephone, F to I
// (not read), J note.
QJsonArray sheetRow(const QJsonValue &code, const QJsonValue &name, const QJsonValue &address,
                    const QJsonValue &contact, const QJsonValue &phone, const QJsonValue &note)
{
    return {code, name, address, contact, phone, "0512-9999", "建设银行", "6227000011112222", "913200001234", note};
}

// The dialog as the customers window opens it, for category 苏州 (7).
struct Import {
    TFormdrkh2 d;
    Import()
    {
        d.setCategory({QStringLiteral("苏州"), QStringLiteral("7"), QStringLiteral("江苏"), QStringLiteral("3")});
        d.show();
    }
    void run() { QTest::mouseClick(child<QPushButton>(&d, "BitBtn1"), Qt::LeftButton); }
};
}

class TestDbCustomerImport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void init() { Session::reset(); }

    void kinds_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls (xlwt)") << "customers.xls";
        QTest::newRow("xlsx (openpyxl)") << "customers.xlsx";
    }

    // One sheet with every case: an existing code updated in the columns the sheet carries,
    // a telephone typed as a number, a code with blanks around it, a new code twice, rows
    // without code or name, and a new customer filed under the category handed over.
    void kinds()
    {
        QFETCH(QString, file);
        TestEnv env;
        categories(env.server());
        addFull(env.server(), QStringLiteral("20007"));
        add(env.server(), QStringLiteral("20008"), QStringLiteral("杭州轴承"));
        const QString path = env.path(file);
        QVERIFY(WriteWorkbook(
            path, QJsonArray{
                      Heading,
                      sheetRow("20007", "苏州精密机械有限公司", "新地址", "赵六", 13812345678.0, "年度客户"),
                      sheetRow(" 20008 ", "  杭州轴承厂 ", "滨江区", "孙八", "0571-8888", ""),
                      sheetRow("30001", "宁波模具", "北仑区", "钱七", "0574-8888", ""),
                      sheetRow(QJsonValue(), "没有编号", "", "", "", ""),
                      sheetRow("30002", "   ", "", "", "", ""),
                      sheetRow("30001", "宁波模具厂", "北仑区大港路", "钱七", "0574-8899", "第二行更新第一行"),
                      QJsonArray{},
                      sheetRow(30003.0, "无锡五金", "", "", "", ""),
                  }));
        Import imp;
        auto *bar = child<QProgressBar>(&imp.d, "pg1");
        QList<int> progress;
        connect(bar, &QProgressBar::valueChanged, bar, [&](int v) { progress << v; });
        env.ui.fileNames << path;
        imp.run();
        // rows without code or name are left out silently
        QCOMPARE(env.ui.texts(), QStringList{"导入完成：新增2行，更新3行，0行未导入。\n已写入的5行已保存在数据库中。"});
        QVERIFY(!imp.d.isVisible());   // closes after the import
        QCOMPARE(imp.d.result(), int(QDialog::Accepted));
        QCOMPARE(bar->maximum(), 9);                          // the sheet's rows, heading included
        QCOMPARE(progress, (QList<int>{2, 3, 4, 7, 9, 0}));   // the sheet rows taken, then back to 0

        const QSqlRecord old = row(env.server(), QStringLiteral("20007"));
        QCOMPARE(old.value("khmc").toString(), QStringLiteral("苏州精密机械有限公司"));
        QCOMPARE(old.value("pyzjh").toString(), QStringLiteral("szjmjxyxgs"));
        QCOMPARE(old.value("khdz").toString(), QStringLiteral("新地址"));
        QCOMPARE(old.value("lxr").toString(), QStringLiteral("赵六"));
        QCOMPARE(old.value("lxdh").toString(), QStringLiteral("13812345678"));
        QCOMPARE(old.value("bzsm").toString(), QStringLiteral("年度客户"));
        // what the sheet does not carry stays
        QCOMPARE(old.value("czhm").toString(), QStringLiteral("0512-6689"));
        QCOMPARE(old.value("khyh").toString(), QStringLiteral("工商银行园区支行"));
        QCOMPARE(old.value("gszh").toString(), QStringLiteral("6222020402001234"));
        QCOMPARE(old.value("gssh").toString(), QStringLiteral("91320594MA1"));
        QCOMPARE(old.value("zdkhbh").toString(), QStringLiteral("20007"));
        QCOMPARE(old.value("jf").toDouble(), 120.5);
        QCOMPARE(old.value("jiid").toInt(), 7);

        const QSqlRecord trimmed = row(env.server(), QStringLiteral("20008"));
        QCOMPARE(trimmed.value("khmc").toString(), QStringLiteral("杭州轴承厂"));
        QCOMPARE(trimmed.value("jiid").toInt(), 0);   // an update does not move it

        const QSqlRecord added = row(env.server(), QStringLiteral("30001"));
        QCOMPARE(added.value("khmc").toString(), QStringLiteral("宁波模具厂"));
        QCOMPARE(added.value("khdz").toString(), QStringLiteral("北仑区大港路"));
        QCOMPARE(added.value("bzsm").toString(), QStringLiteral("第二行更新第一行"));
        QCOMPARE(added.value("lb").toString(), QStringLiteral("苏州"));
        QCOMPARE(CustomerFixture::filing(added), (QVariantList{7, 3, 1, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(added.value("czhm").toString(), QString());
        QVERIFY(!row(env.server(), QStringLiteral("30003")).isEmpty());   // a code typed as a number
        QCOMPARE(
            TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM dd_khmcb WHERE khbh = '30001'")).toInt(), 1);
        QCOMPARE(
            TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM dd_khmcb WHERE khmc = '没有编号'")).toInt(),
            0);
        QVERIFY(row(env.server(), QStringLiteral("30002")).isEmpty());
        QCOMPARE(count(env.server()), 4);
    }

    void headingOnlyImportsNothing()
    {
        TestEnv env;
        const QString path = env.path(QStringLiteral("empty.xls"));
        QVERIFY(WriteWorkbook(path, QJsonArray{Heading}));
        Import imp;
        env.ui.fileNames << path;
        imp.run();
        QVERIFY(!imp.d.isVisible());
        QCOMPARE(count(env.server()), 0);
        QCOMPARE(env.ui.texts(), QStringList{"导入完成：新增0行，更新0行，0行未导入。"});
    }

    // A cancelled choice or a file that is no workbook writes nothing and keeps the dialog.
    void nothingToRead()
    {
        TestEnv env;
        Import imp;
        env.ui.fileNames << QString();
        imp.run();
        QVERIFY(imp.d.isVisible());
        QVERIFY(env.ui.shown.isEmpty());

        const QString path = env.path(QStringLiteral("damaged.xls"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("客户编号,客户名称\n20001,上海机床\n");
        f.close();
        env.ui.fileNames << path;
        imp.run();
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY(env.ui.shown[0].text.contains(QStringLiteral("damaged.xls")));
        QVERIFY(imp.d.isVisible());
        QCOMPARE(count(env.server()), 0);
    }

    // Rows the database refuses are reported with the row and the cause; the others stay.
    void refusedRowsAreReported()
    {
        TestEnv env;
        const QString path = env.path(QStringLiteral("long.xlsx"));
        QVERIFY(WriteWorkbook(path, QJsonArray{
                                        Heading,
                                        sheetRow("30001", "宁波模具", "", "", "", ""),
                                        sheetRow("30002", QString(101, QChar(0x6a21)), "", "", "", ""),
                                        sheetRow("30003", "无锡五金", "", "", "", ""),
                                    }));
        Import imp;
        env.ui.fileNames << path;
        imp.run();
        QCOMPARE(
            env.ui.texts(),
            QStringList{QStringLiteral(
                            "导入完成：新增2行，更新0行，1行未导入。\n已写入的2行已保存在数据库中。\n第3行没有导入：")
                        + DbError::tooLong(QStringLiteral("客户名称"), 100).message()});
        QVERIFY(env.ui.texts()[0].contains(QStringLiteral("第3行没有导入：“客户名称”太长")));
        QCOMPARE(count(env.server()), 2);
        QVERIFY(!imp.d.isVisible());
    }

    void templateFolder()
    {
        TestEnv env;
        Import imp;
        QCOMPARE(imp.d.windowTitle(), QStringLiteral("导入客户"));
        QCOMPARE(child<QLabel>(&imp.d, "lblNodeCaption")->text(), QStringLiteral("苏州"));
        QVERIFY(!child<QLabel>(&imp.d, "lblNodeIndex")->isVisible());
        emit child<QLabel>(&imp.d, "Label2")->linkActivated(QStringLiteral("template"));
        QCOMPARE(env.ui.opened.size(), 1);
        QVERIFY(env.ui.opened[0].toLocalFile().endsWith(QStringLiteral("导入模板")));
    }
};

QTEST_MAIN(TestDbCustomerImport)
#include "test_db_customerimport.moc"
