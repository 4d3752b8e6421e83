/*
 * Drives the customer pick dialog with simulated clicks and keys against a test database, and
 * compares what its grid shows and what it hands back. A test first creates a TestEnv, then fills
 * the tables with customers(), then builds a Pick. That order matters because the Pick constructor
 * already has the dialog offer its list, and the first check reads the grid without a further
 * refresh. Nested dialogs and messages are answered or recorded through env.ui, so a reply has to
 * be queued before the click that opens the dialog.
 */
#include "app/helpers/tcategorytree.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/session.h"
#include "customerfixture.h"
#include "reference/tformdckhkqw.h"
#include "testenv.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace CustomerFixture;

namespace {
// 20003 苏州精密 under 苏州 (7), 20001 上海机床 with a telephone, 10002 南京第20机械厂.
void customers(QSqlDatabase db)
{
    categories(db);
    // The trailing 7, 3, 1 are the category and the nodes above it. The 3 is what lets this
    // customer appear when node 3 is browsed, although it is filed under 7.
    add(db, QStringLiteral("20003"), QStringLiteral("苏州精密"), QStringLiteral("0512-62881234"), {}, 7, 3, 1);
    // No category arguments here or for 10002, so neither customer turns up when a category is
    // browsed.
    add(db, QStringLiteral("20001"), QStringLiteral("上海机床"), QStringLiteral("021-66889900"));
    add(db, QStringLiteral("10002"), QStringLiteral("南京第20机械厂"), QStringLiteral("025-83316688"));
}

// The dialog as an opener shows it: every customer offered, run modally by the responder.
struct Pick {
    TFormdckhkqw d;
    TListGrid *grid;
    Pick()
    {
        grid = child<TListGrid>(&d, "dbgrid3");
        d.offerAll();
        d.show();
    }
    // Reads the names in grid order, so a comparison with this list checks the sorting as well as
    // the rows found.
    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->value(r, QStringLiteral("khmc")).toString();
        return out;
    }
    void button(const char *name) { QTest::mouseClick(child<QPushButton>(&d, name), Qt::LeftButton); }
    void search(const QString &text)
    {
        // Runs the search through the button; the Enter key route is tested separately in
        // offerSearchAndBrowse().
        child<QLineEdit>(&d, "Edit1")->setText(text);
        button("BitBtn3");
    }
};
}

class TestDbCustomerPick : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    // Qt Test runs init() before each test function and each data row, so session state left by
    // one case does not reach the next.
    void init() { Session::reset(); }

    // By name at first; a search finds the code's start and the name, mnemonic or telephone
    // anywhere, by name; a category lists its customers.
    void offerSearchAndBrowse()
    {
        TestEnv env;
        customers(env.server());
        Pick p;
        QCOMPARE(p.d.windowTitle(), QStringLiteral("客户资料查询"));
        QCOMPARE(p.names(), (QStringList{"上海机床", "南京第20机械厂", "苏州精密"}));
        QStringList captions;
        for (const TGridColumn &c : p.grid->gridModel()->columns())
            captions << c.caption;
        QCOMPARE(captions, (QStringList{"客户编号", "名称", "地址", "联系人", "联系方式", "拼音助记符", "备注说明"}));
        for (const char *hidden : {"BitBtn4", "BitBtn5", "BitBtn6"})
            QVERIFY2(!child<QPushButton>(&p.d, hidden)->isVisible(), hidden);
        // Matches inside two telephones, 021-66889900 and 025-83316688. The third, 0512-62881234,
        // has 6288 and must not match.
        p.search(QStringLiteral("6688"));
        QCOMPARE(p.names(), (QStringList{"上海机床", "南京第20机械厂"}));
        // 20001 and 20003 match by the start of their code. 10002 does not, and is found through
        // the "20" inside its name.
        p.search(QStringLiteral("20"));
        QCOMPARE(p.names(), (QStringList{"上海机床", "南京第20机械厂", "苏州精密"}));
        // The pinyin initials of 苏州精密, which occur in neither its code, its name nor its
        // telephone.
        p.search(QStringLiteral("szjm"));
        QCOMPARE(p.names(), QStringList{"苏州精密"});
        // Enter in the search text searches
        child<QLineEdit>(&p.d, "Edit1")->setText(QStringLiteral("025-"));
        QTest::keyClick(child<QLineEdit>(&p.d, "Edit1"), Qt::Key_Return);
        QCOMPARE(p.names(), QStringList{"南京第20机械厂"});
        // Enter must be used up by the search. If it also reached a button of the dialog, the
        // window could close here.
        QVERIFY(p.d.isVisible());

        auto *tree = child<TCategoryTree>(&p.d, "tree1");
        QTreeWidgetItem *node = tree->utils()->findNode(3);
        QVERIFY(node);
        tree->setCurrentItem(node);
        QTest::keyClick(tree, Qt::Key_Space);
        // The earlier search for "025-" must not narrow the category list: this customer's
        // telephone does not contain it.
        QCOMPARE(p.names(), QStringList{"苏州精密"});
        QVERIFY(env.ui.shown.isEmpty());
    }

    // "选择", Enter on a row and a double-click hand the row's customer back and close with yes.
    void choose_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("button") << "button";
        QTest::newRow("enter") << "enter";
        QTest::newRow("double-click") << "double";
    }

    void choose()
    {
        QFETCH(QString, how);
        TestEnv env;
        customers(env.server());
        Pick p;
        QSignalSpy chosen(&p.d, &TFormdckhkqw::customerChosen);
        p.search(QStringLiteral("6688"));
        // The search leaves 上海机床 in row 0 and 南京第20机械厂 in row 1. Taking row 1 shows that the
        // current row is handed back and not simply the first.
        p.grid->setCurrentRowIndex(1);
        if (how == QLatin1String("button")) {
            p.button("BitBtn1");
        } else if (how == QLatin1String("enter")) {
            QTest::keyClick(p.grid, Qt::Key_Return);
        } else {
            // Mouse events of an item view go to its viewport, so the point is the centre of the
            // cell in row 1, column 1, in viewport coordinates.
            const QPoint at = p.grid->visualRect(p.grid->gridModel()->index(1, 1)).center();
            QTest::mouseClick(p.grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(p.grid->viewport(), Qt::LeftButton, {}, at);
        }
        QCOMPARE(p.d.result(), int(QDialog::Accepted));
        QVERIFY(!p.d.isVisible());
        QCOMPARE(p.d.chosen().khmc, QStringLiteral("南京第20机械厂"));
        QCOMPARE(p.d.chosen().khbh, QStringLiteral("10002"));
        QCOMPARE(p.d.chosen().lxdh, QStringLiteral("025-83316688"));
        // One choice must be announced once, also on the double-click path, where a single click
        // comes first.
        QCOMPARE(chosen.size(), 1);
    }

    // "取消" chooses nothing; "选择" on an empty list does nothing and the dialog stays.
    void nothingChosen()
    {
        TestEnv env;
        customers(env.server());
        Pick p;
        // Matches no customer, so the "选择" click that follows has no row to act on.
        p.search(QStringLiteral("不存在"));
        p.button("BitBtn1");
        QVERIFY(p.d.isVisible());
        p.button("BitBtn2");
        QCOMPARE(p.d.result(), int(QDialog::Rejected));
        QCOMPARE(p.d.chosen().iid, 0);
        QVERIFY(p.d.chosen().khmc.isEmpty());
    }

    // The opener may let the operator add and change customers on the way.
    void addAndChangeOnTheWay()
    {
        TestEnv env;
        customers(env.server());
        Pick p;
        p.d.setEditButtonsVisible(true);
        for (const char *shown : {"BitBtn4", "BitBtn5", "BitBtn6"})
            QVERIFY2(child<QPushButton>(&p.d, shown)->isVisible(), shown);
        // No category has been selected yet, so the button must answer with a message and open no
        // dialog.
        p.button("BitBtn4");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("请先选择一个类别(到本窗体左边的树形列表中选择 )")});

        auto *tree = child<TCategoryTree>(&p.d, "tree1");
        tree->setCurrentItem(tree->utils()->findNode(9));
        QTest::keyClick(tree, Qt::Key_Space);
        QStringList seen;
        // Queued before the click on BitBtn4, because the reply runs while that click is still
        // being handled. It fills in the opened dialog and returns its result. It captures seen by
        // reference, so seen must outlive the click.
        env.ui.dialogs << [&seen](QDialog *d) {
            seen << child<QLabel>(d, "lblNodeCaption")->text();
            child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("30001"));
            child<QLineEdit>(d, "Edit2")->setText(QStringLiteral("广州模具"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(d, "BitBtn2"), Qt::LeftButton);
            return d->result();
        };
        p.button("BitBtn4");
        QCOMPARE(seen, QStringList{"华南"});
        QCOMPARE(row(env.server(), QStringLiteral("30001")).value("jiid").toInt(), 9);
        // Node 9 held no customer before, so the new one is the whole list.
        QCOMPARE(p.names(), QStringList{"广州模具"});   // the list was read again

        // a change shows the category labels
        env.ui.dialogs << [&seen](QDialog *d) {
            seen << QString::number(child<QLabel>(d, "lblNodeCaption")->isVisible());
            child<QLineEdit>(d, "Edit5")->setText(QStringLiteral("020-88886666"));
            QTest::mouseClick(child<QPushButton>(d, "BitBtn1"), Qt::LeftButton);
            return d->result();
        };
        // Changes the grid's current row, which can only be 广州模具 since the list holds nothing
        // else.
        p.button("BitBtn5");
        QCOMPARE(seen.last(), QStringLiteral("1"));
        // Read through the current row, so this also checks that a row is still selected after the
        // change.
        QCOMPARE(p.grid->currentValue(QStringLiteral("lxdh")).toString(), QStringLiteral("020-88886666"));

        p.button("BitBtn6");   // "返回": nothing chosen
        QVERIFY(!p.d.isVisible());
        QCOMPARE(p.d.result(), int(QDialog::Rejected));
        QCOMPARE(p.d.chosen().iid, 0);
        QVERIFY(env.ui.unexpected.isEmpty());
    }
};

QTEST_MAIN(TestDbCustomerPick)
#include "test_db_customerpick.moc"
