/*
 * Checks the dialogs that find a part or supplier and hand it back: the browsing lookup
 * TFormdcwgxx and the pick lists TFormdcwgjxx and TFormdcgys. The tests fill the tables, work the
 * widgets by their object names and then read chosen(). A pick list starts with pickOne(), which
 * answers at once for no hit or a single hit and opens its dialog only for several. The handler
 * for that dialog must be queued in env.ui.dialogs before the call, because it runs inside it.
 */
#include "app/helpers/tcategorybrowser.h"
#include "app/helpers/tcategorytree.h"
#include "app/helpers/tlistgrid.h"
#include "core/data/session.h"
#include "reference/tformdcgys.h"
#include "reference/tformdcwgjxx.h"
#include "reference/tformdcwgxx.h"
#include "testenv.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Categories 1 外购件 › 4 标准件 › 6 螺栓, and 8 辅料. Parts (in iid order): a bolt under 6, a
// nut under 4, a sealant under 8 and a washer filed nowhere.
void fixture(QSqlDatabase db)
{
    // Here ID 8 is a second top-level category beside 1, so a part in it must not appear under 1
    // or 4.
    for (const auto &row : {QVariantList{1, 0, QStringLiteral("外购件")}, QVariantList{4, 1, QStringLiteral("标准件")},
                            QVariantList{6, 4, QStringLiteral("螺栓")}, QVariantList{8, 0, QStringLiteral("辅料")}})
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qybwgj (ID, PID, Caption2) VALUES (?, ?, ?)"), row));
    // The placeholders end with jiid, fid and fid2: the part's own category, its parent and its
    // grandparent, with 0 where there is none. The bolt has 6, 4, 1 and the nut 4, 1, 0.
    const QString sql = QStringLiteral(
        "INSERT INTO g_wgjb (wlbh, wlmc, pyzjh, xh, gg, dw, dj, gysmc, jiid, fid, fid2, fid3, fid4, fid5, fid6, fid7, "
        "fid8) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0)");
    QVERIFY(TestEnv::exec(db, sql,
                          {QStringLiteral("W0070000002"), QStringLiteral("六角螺栓"), QStringLiteral("ljls"),
                           QStringLiteral("M12×60"), QStringLiteral("8.8级"), QStringLiteral("个"), 1.25,
                           QStringLiteral("宁波紧固件厂"), 6, 4, 1}));
    QVERIFY(TestEnv::exec(db, sql,
                          {QStringLiteral("B-100"), QStringLiteral("螺母"), QStringLiteral("lm"), QStringLiteral("M12"),
                           QString(), QStringLiteral("个"), 0.35, QString(), 4, 1, 0}));
    QVERIFY(TestEnv::exec(db, sql,
                          {QStringLiteral("F-7"), QStringLiteral("厌氧密封胶"), QStringLiteral("yymfj"), QStringLiteral("243"),
                           QString(), QStringLiteral("支"), 15800.25, QStringLiteral("乐泰"), 8, 0, 0}));
    // Leaves out the category columns, so this part can be reached by search or in the full list,
    // but not under 4 or 8.
    QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO g_wgjb (wlbh, wlmc, pyzjh, dj) VALUES (?, ?, ?, ?)"),
                          {QStringLiteral("A-1"), QStringLiteral("平垫圈"), QStringLiteral("pdq"), 0.05}));
}

// Keeps the order of the grid's rows, so comparing the result checks the sorting as well as the
// contents.
QStringList codes(const TListGrid *grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->value(r, QStringLiteral("wlbh")).toString();
    return out;
}

// Key_Return is the main key and Key_Enter the one on the keypad; lookupChoice() passes the
// second.
void press(QWidget *w, Qt::Key key = Qt::Key_Return) { QTest::keyClick(w, key); }
void click(QObject *parent, const char *name) { QTest::mouseClick(child<QPushButton>(parent, name), Qt::LeftButton); }
}

// The tests share only the helpers above; each has its own TestEnv and its own rows.
class TestDbPurchasedPartLookups : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }
    void init() { Session::reset(); }

    // Walks through the lookup without choosing anything: the full list at the show, the text
    // search, then the category tree.
    void lookupListsSearchesAndBrowses()
    {
        TestEnv env;
        fixture(env.server());
        TFormdcwgxx lookup;
        lookup.show();
        auto *grid = child<TListGrid>(&lookup, "dbgrid1");
        auto *tree = child<TCategoryTree>(&lookup, "tree1");
        QCOMPARE(lookup.windowTitle(), QStringLiteral("外购件查询"));
        // Without setEditButtonsVisible(true) these buttons stay hidden.
        for (const char *hidden : {"BitBtn4", "BitBtn5", "BitBtn6"})
            QVERIFY2(!child<QPushButton>(&lookup, hidden)->isVisibleTo(&lookup), hidden);
        QCOMPARE(grid->gridModel()->columns().at(2).caption, QStringLiteral("规格规格"));
        // every part at the show, by code and name
        QCOMPARE(codes(grid), (QStringList{"A-1", "B-100", "F-7", "W0070000002"}));
        // The window may not be active yet, and then hasFocus() is false. focusWidget() still
        // names the widget that gets the focus once it is.
        QVERIFY(grid->hasFocus() || lookup.focusWidget() == grid);
        auto *timer = child<QTimer>(&lookup, "Timer1");
        QCOMPARE(timer->interval(), 300);
        QVERIFY(timer->isActive());
        // Calls the timer's step directly, so the test need not wait out the 300 ms. Afterwards
        // node 4 is open.
        lookup.browser()->expandTimerTick();
        QVERIFY(tree->utils()->findNode(4)->isExpanded());

        // code, name or mnemonic containing the text; Enter in the text searches too
        auto *edit = child<QLineEdit>(&lookup, "Edit1");
        // Searches by Enter or by the button and returns the codes listed afterwards, so both ways
        // go through the same comparison.
        const auto search = [&](const QString &text, bool byEnter = false) {
            edit->setText(text);
            if (byEnter)
                press(edit);
            else
                click(&lookup, "BitBtn3");
            return codes(grid);
        };
        QCOMPARE(search(QStringLiteral("螺")), (QStringList{"B-100", "W0070000002"}));
        // Matches inside the mnemonic and not just at its start: ls stands at the end of ljls, and
        // no other part contains it.
        QCOMPARE(search(QStringLiteral("ls"), true), QStringList{"W0070000002"});
        // Found in the codes alone, in B-100 and W0070000002.
        QCOMPARE(search(QStringLiteral("00")), (QStringList{"B-100", "W0070000002"}));
        // The quotes and the OR are searched for as ordinary text, which no part contains. Read as
        // SQL, the condition would hold for every row.
        QCOMPARE(search(QStringLiteral("x' OR '1'='1")), QStringList());
        QVERIFY(lookup.isVisible());   // Enter in the text chose nothing

        // a category lists itself and everything below it
        clickNode(tree, 4);
        // The bolt is filed under 6 and appears because 6 lies below 4. The order is that of entry
        // here, while the searches above list by code.
        QCOMPARE(codes(grid), (QStringList{"W0070000002", "B-100"}));
        clickNode(tree, 8);
        QCOMPARE(codes(grid), QStringList{"F-7"});
        // Node 0 stands for all categories and also brings back the washer that has none.
        clickNode(tree, 0);
        QCOMPARE(codes(grid).size(), 4);
        QVERIFY(env.ui.shown.isEmpty());
    }

    // Covers the ways to leave the lookup: choosing from an empty list, by button, by Enter, by
    // double-click, and going back without a choice.
    void lookupChoice()
    {
        TestEnv env;
        fixture(env.server());
        TFormdcwgxx lookup;
        lookup.show();
        auto *grid = child<TListGrid>(&lookup, "dbgrid1");
        auto *edit = child<QLineEdit>(&lookup, "Edit1");

        // nothing listed: "选择" hands back nothing and the lookup stays
        edit->setText(QStringLiteral("没有这个"));
        click(&lookup, "BitBtn3");
        QCOMPARE(grid->rowCount(), 0);
        click(&lookup, "BitBtn1");
        press(grid);
        // Rejected is also the result of a dialog nobody has closed, so only the visibility check
        // after it shows that the lookup is still open.
        QCOMPARE(lookup.result(), int(QDialog::Rejected));
        QVERIFY(lookup.isVisible());
        QCOMPARE(lookup.chosen().wlbh, QString());

        // the sealant by "选择": code, name, model, price, supplier and unit come back
        edit->setText(QStringLiteral("密封"));
        click(&lookup, "BitBtn3");
        click(&lookup, "BitBtn1");
        QCOMPARE(lookup.result(), int(QDialog::Accepted));
        const TPurchasedPartChoice c = lookup.chosen();
        QCOMPARE(c.wlbh, QStringLiteral("F-7"));
        QCOMPARE(c.wlmc, QStringLiteral("厌氧密封胶"));
        QCOMPARE(c.xh, QStringLiteral("243"));
        QCOMPARE(c.dj, 15800.25);
        QCOMPARE(c.gysmc, QStringLiteral("乐泰"));
        QCOMPARE(c.dw, QStringLiteral("支"));

        // Enter on the grid and a double-click choose the row under the cursor
        for (bool doubleClick : {false, true}) {
            TFormdcwgxx again;
            again.show();
            auto *g = child<TListGrid>(&again, "dbgrid1");
            // Listed by code, row 0 is A-1 and row 1 is B-100. The double-click round starts on
            // row 0, so it ends with B-100 only if the mouse moves the cursor.
            g->setCurrentRowIndex(doubleClick ? 0 : 1);
            if (doubleClick) {
                // visualRect() gives viewport coordinates, so the clicks go to viewport() and not
                // to the grid itself.
                const QRect cell = g->visualRect(g->model()->index(1, 0));
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
            } else {
                press(g, Qt::Key_Enter);
            }
            QCOMPARE(again.result(), int(QDialog::Accepted));
            QCOMPARE(again.chosen().wlbh, QStringLiteral("B-100"));
        }

        // "取消" and "返回" choose nothing
        TFormdcwgxx cancelled;
        cancelled.setEditButtonsVisible(true);
        cancelled.show();
        for (const char *b : {"BitBtn4", "BitBtn5", "BitBtn6"})
            QVERIFY(child<QPushButton>(&cancelled, b)->isVisible());
        click(&cancelled, "BitBtn6");
        QVERIFY(!cancelled.isVisible());
        QCOMPARE(cancelled.result(), int(QDialog::Rejected));
        QVERIFY(env.ui.shown.isEmpty());
    }

    // No tree node has been clicked, so BitBtn4 shows a message and the editor does not open. No
    // dialog handler is queued for that reason.
    void newPartNeedsACategory()
    {
        TestEnv env;
        fixture(env.server());
        TFormdcwgxx lookup;
        lookup.setEditButtonsVisible(true);
        lookup.show();
        click(&lookup, "BitBtn4");
        QCOMPARE(env.ui.texts(), QStringList{QStringLiteral("请先选择一个类别(到本窗体左边的树形列表中选择 )")});
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    // Each block uses a pick list of its own and covers one way pickOne() can end: NoMatch, Chosen
    // without a dialog, Chosen in the dialog, and Cancelled.
    void partPickList()
    {
        TestEnv env;
        fixture(env.server());
        {   // nothing matches: the opener is told, no dialog
            TFormdcwgjxx pick;
            QCOMPARE(pick.pickOne(QStringLiteral("轴承")), TPickList::Outcome::NoMatch);
        }
        {   // exactly one: taken without the dialog
            TFormdcwgjxx pick;
            QCOMPARE(pick.pickOne(QStringLiteral("pdq")), TPickList::Outcome::Chosen);
            QCOMPARE(pick.chosen().wlbh, QStringLiteral("A-1"));
            QCOMPARE(pick.chosen().wlmc, QStringLiteral("平垫圈"));
        }
        {   // more: the operator searches again in the dialog and takes a row by Enter
            // The letter l occurs in the mnemonics ljls and lm, but not in yymfj or pdq, so two
            // parts match and the dialog opens.
            TFormdcwgjxx pick;
            QStringList shown;
            env.ui.dialogs << [&shown](QDialog *d) {
                auto *grid = child<TListGrid>(d, "DBGrid1");
                shown = codes(grid);
                // A wrong focus is reported as an extra entry in the list. The comparison with the
                // two codes then fails, which the handler could not bring about with QCOMPARE.
                if (d->focusWidget() != grid)   // the operator starts in the list
                    shown << QStringLiteral("focus elsewhere");
                // Narrows the two rows to the bolt, so Enter in the grid has just one row to take.
                child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("螺栓"));
                click(d, "BitBtn3");
                press(grid);
                return d->result();
            };
            QCOMPARE(pick.pickOne(QStringLiteral("l")), TPickList::Outcome::Chosen);
            QCOMPARE(shown, (QStringList{"B-100", "W0070000002"}));
            const TPurchasedPartChoice c = pick.chosen();
            QCOMPARE(c.wlbh, QStringLiteral("W0070000002"));
            QCOMPARE(c.xh, QStringLiteral("M12×60"));
            QCOMPARE(c.gg, QStringLiteral("8.8级"));
        }
        {   // "取消", and "确定" on an emptied list, choose nothing
            TFormdcwgjxx pick;
            // In this dialog BitBtn1 confirms and BitBtn2 cancels. Should confirming the emptied
            // list be accepted, the handler returns Accepted early and the outcome is no longer
            // Cancelled. The int() gives both returns the same type, which the deduced return type
            // of the lambda requires.
            env.ui.dialogs << [](QDialog *d) {
                child<QLineEdit>(d, "Edit1")->setText(QStringLiteral("没有"));
                click(d, "BitBtn3");
                click(d, "BitBtn1");
                if (d->result() == QDialog::Accepted)
                    return int(QDialog::Accepted);
                click(d, "BitBtn2");
                return d->result();
            };
            QCOMPARE(pick.pickOne(QStringLiteral("l")), TPickList::Outcome::Cancelled);
        }
        QVERIFY(env.ui.unexpected.isEmpty());
        QVERIFY(env.ui.shown.isEmpty());
    }

    // Inserts its own suppliers, since fixture() fills only categories and parts. After the two
    // direct outcomes it deletes a supplier from inside the open list and then chooses the one
    // that is left.
    void supplierPickListAndDelete()
    {
        TestEnv env;
        for (const auto &row :
             {QVariantList{QStringLiteral("宁波紧固件厂"), QStringLiteral("王工"), QStringLiteral("0574-88812345")},
              QVariantList{QStringLiteral("宁波密封件公司"), QStringLiteral("陈"), QStringLiteral("13812345678")},
              QVariantList{QStringLiteral("上海标准件公司"), QString(), QStringLiteral("021-5550000")}})
            QVERIFY(TestEnv::exec(env.server(),
                                  QStringLiteral("INSERT INTO g_gysb (gysmc, lxr, lxdh) VALUES (?, ?, ?)"), row));
        {
            TFormdcgys pick;
            // The same object serves both searches, so a call without a hit does not hinder the
            // next one.
            QCOMPARE(pick.pickOne(QStringLiteral("天津")), TPickList::Outcome::NoMatch);
            QCOMPARE(pick.pickOne(QStringLiteral("021")), TPickList::Outcome::Chosen);   // by telephone
            QCOMPARE(pick.chosen().gysmc, QStringLiteral("上海标准件公司"));
        }
        TFormdcgys pick;
        // Returns -1, -2 or -3 for the step that went wrong. None of them equals
        // QDialog::Accepted, which is 1.
        env.ui.dialogs << [&env](QDialog *d) {
            auto *grid = child<TListGrid>(d, "DBGrid1");
            QStringList names;
            for (int r = 0; r < grid->rowCount(); ++r)
                names << grid->value(r, QStringLiteral("gysmc")).toString();
            // Either order passes, so the test does not depend on how the database sorts Chinese
            // names. The row to delete is therefore looked up by name below.
            if (names != QStringList{QStringLiteral("宁波密封件公司"), QStringLiteral("宁波紧固件厂")}
                && names != QStringList{QStringLiteral("宁波紧固件厂"), QStringLiteral("宁波密封件公司")})
                return -1;
            grid->setCurrentRowIndex(
                grid->value(0, QStringLiteral("gysmc")).toString() == QStringLiteral("宁波紧固件厂") ? 0 : 1);
            // "no" keeps it; "yes" deletes it and lists the rest
            env.ui.answers << QMessageBox::No << QMessageBox::Yes;
            click(d, "BitBtn4");
            if (grid->rowCount() != 2)
                return -2;
            click(d, "BitBtn4");
            if (grid->rowCount() != 1)
                return -3;
            // BitBtn2 takes the row here, unlike in the part pick list, where it cancels. Only
            // 宁波密封件公司 is left to be taken.
            click(d, "BitBtn2");
            return d->result();
        };
        QCOMPARE(pick.pickOne(QStringLiteral("宁波")), TPickList::Outcome::Chosen);
        QCOMPARE(pick.chosen().gysmc, QStringLiteral("宁波密封件公司"));
        QCOMPARE(pick.chosen().lxdh, QStringLiteral("13812345678"));
        // The question came up once for each click, so the refused deletion was asked about as
        // well.
        QCOMPARE(env.ui.texts(), QStringList(2, QStringLiteral("您确定选择删除的这条记录吗？")));
        QCOMPARE(env.ui.shown.first().title, QStringLiteral("询问"));
        // Three suppliers less the deleted one. The next query makes sure that it was the intended
        // name that went.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_gysb")).toInt(), 2);
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT count(*) FROM g_gysb WHERE gysmc = ?"),
                                 {QStringLiteral("宁波紧固件厂")})
                     .toInt(),
                 0);
        QVERIFY(env.ui.unexpected.isEmpty());
    }
};

// Generates main(), so this test builds into a program of its own; the .moc include has to follow
// the class it describes.
QTEST_MAIN(TestDbPurchasedPartLookups)
#include "test_db_purchasedpartlookups.moc"
