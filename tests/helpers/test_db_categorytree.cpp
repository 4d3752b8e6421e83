/*
 * Runs TTreeUtils against the database table jf_qybcl and a QTreeWidget, and checks after most
 * operations that the widget and the stored rows agree. Each test case builds its own TestEnv,
 * inserts its starting rows, then calls FillTree, and only after that adds, renames or deletes
 * nodes. Rows inserted after FillTree are in the table but not in the view, which the ID checks
 * depend on. Messages meant for the user are read back from env.ui, so a refusal is checked by its
 * text as well as by the return value.
 */
#include "testenv.h"
#include "app/helpers/ttreeutils.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

class TestDbCategoryTree : public QObject
{
    Q_OBJECT

    static void addRow(QSqlDatabase db, int id, int pid, const QString &caption)
    {
        // A failing QVERIFY returns only from this helper, so the calling test runs on, though the
        // failure is still recorded. kmh takes the ID as text and kmm the caption, the same
        // pattern that fillAddRenameAndFiling expects of a node added through the tree.
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO jf_qybcl (ID, PID, Caption2, kmh, kmm) VALUES (?, ?, ?, ?, ?)"),
                              {id, pid, caption, QString::number(id), caption}));
    }
    static int count(QSqlDatabase db)
    {
        return TestEnv::scalar(db, QStringLiteral("SELECT count(*) FROM jf_qybcl")).toInt();
    }

private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void emptyTableGivesOnlyTheRoot()
    {
        TestEnv env;
        QTreeWidget tree;
        TTreeUtils tu(&tree, env.server(), QStringLiteral("jf_qybcl"));
        // The spy has to be attached before FillTree, or the signal would be missed and the count
        // would stay 0.
        QSignalSpy filled(&tu, &TTreeUtils::filled);
        tu.FillTree();
        QCOMPARE(filled.count(), 1);
        QCOMPARE(tree.topLevelItemCount(), 1);
        QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("所有"));
        QCOMPARE(tree.topLevelItem(0)->childCount(), 0);
        // No item has been made current here. GetNodeData() then gives ID 0 while SelectedNodeId()
        // gives -1, so the two results are not interchangeable.
        QCOMPARE(tu.GetNodeData().ID, 0);
        QCOMPARE(tu.SelectedNodeId(), -1);
        QCOMPARE(tu.SelectedNodeCaption(), QString());
    }

    void fillAddRenameAndFiling()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        addRow(db, 1, 0, "钢材");
        addRow(db, 3, 1, "圆钢");
        addRow(db, 7, 3, "45#");
        addRow(db, 41, 0, "铝材");
        addRow(db, 9, 99, "orphan");   // parent missing: not shown
        QTreeWidget tree;
        TTreeUtils tu(&tree, db, QStringLiteral("jf_qybcl"));
        tu.FillTree();
        QTreeWidgetItem *root = tu.root();
        // Only 1 and 41 have PID 0; 3 and 7 sit deeper, and 9 points to a missing parent.
        QCOMPARE(root->childCount(), 2);
        QVERIFY(!root->isExpanded());
        QTreeWidgetItem *n7 = tu.findNode(7);
        QVERIFY(n7);
        // Levels count from the root's children: 1 is at level 1, 3 at level 2, 7 at level 3.
        QCOMPARE(TTreeUtils::levelOf(n7), 3);
        QVERIFY(n7->parent()->isExpanded());
        QCOMPARE(tu.MaxNodeId(), 41);

        // filing: 7 under 3 under 1
        const TCategoryFiling f = tu.FilingOf(n7);
        // The node's own ID comes first, then its ancestors upwards, and unused slots are padded
        // with 0 to a fixed nine values.
        QCOMPARE(f.values(), (QVariantList{7, 3, 1, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(TCategoryFiling::columns().last(), QStringLiteral("fid8"));

        // the condition finds a record filed under 7 from 7, 3, 1 and the root, not from 41
        QVERIFY(TestEnv::exec(
            db, QStringLiteral("CREATE TABLE rec (iid INTEGER, jiid INTEGER, fid INTEGER, fid2 INTEGER, "
                               "fid3 INTEGER, fid4 INTEGER, fid5 INTEGER, fid6 INTEGER, fid7 INTEGER, fid8 INTEGER)")));
        // The nine values bind by position after iid, so this record gets jiid 7, fid 3, fid2 1
        // and 0 in the rest. The order of values() must therefore match the column order of rec.
        QVERIFY(TestEnv::exec(db, QStringLiteral("INSERT INTO rec VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), f.values()));
        for (int cat : {7, 3, 1, 0, 41}) {
            const TCategoryCondition c =
                CategoryCondition(db, QStringLiteral("jf_qybcl"), QStringLiteral("rec"), cat, QStringLiteral("r."));
            QSqlQuery q(db);
            // The "r." prefix passed above must match the alias used here. When isAll() holds, the
            // WHERE is left out altogether.
            q.prepare(QStringLiteral("SELECT count(*) FROM rec r")
                      + (c.isAll() ? QString() : QStringLiteral(" WHERE ") + c.sql));
            // Binding comes after prepare(), because the placeholders belong to the prepared
            // statement.
            c.bindTo(q);
            QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
            QCOMPARE(q.value(0).toInt(), cat == 41 ? 0 : 1);
        }

        // the new ID is the table's max + 1, even with a row the view does not show
        addRow(db, 50, 99, "hidden");
        tree.setCurrentItem(n7);
        QCOMPARE(tu.SelectedNodeId(), 7);
        QCOMPARE(tu.SelectedNodeCaption(), QStringLiteral("45#"));
        // With no parent argument the current item, 7, becomes the parent. The view ends at 41 but
        // the table now holds 50, so the new ID is 51. The apostrophe would break SQL that pasted
        // the caption in unescaped.
        QTreeWidgetItem *child = tu.AddChildNode(QStringLiteral("O'Brien 的料"));
        QVERIFY(child);
        QCOMPARE(tu.GetNodeData(child).ID, 51);
        QCOMPARE(child->parent(), n7);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT PID, Caption2, kmh, kmm FROM jf_qybcl WHERE ID = 51")) && q.next());
        QCOMPARE(q.value(0).toInt(), 7);
        QCOMPARE(q.value(1).toString(), QStringLiteral("O'Brien 的料"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("51"));

        // A sibling of 1 shares its parent, the root, which is stored as PID 0; its ID follows 51.
        QTreeWidgetItem *sib = tu.AddSiblingNode(QStringLiteral("不锈钢"), tu.findNode(1));
        QVERIFY(sib);
        QCOMPARE(sib->parent(), root);
        QCOMPARE(TestEnv::scalar(db, QStringLiteral("SELECT PID FROM jf_qybcl WHERE ID = 52")).toInt(), 0);
        QTreeWidgetItem *top = tu.AddChildNode(QStringLiteral("顶级"), root);
        QCOMPARE(top->parent(), root);

        // rename keeps kmm
        QVERIFY(tu.RenameTreeNode(QStringLiteral("新名"), child));
        QCOMPARE(child->text(0), QStringLiteral("新名"));
        QCOMPARE(tu.GetNodeData(child).Caption, QStringLiteral("新名"));
        QVERIFY(q.exec(QStringLiteral("SELECT Caption2, kmm FROM jf_qybcl WHERE ID = 51")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("新名"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("O'Brien 的料"));
        QVERIFY(env.ui.shown.isEmpty());
    }

    void twoDesksNeverShareAnId()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        addRow(db, 41, 0, "a");
        QTreeWidget t1, t2;
        TTreeUtils desk1(&t1, db, QStringLiteral("jf_qybcl"));
        TTreeUtils desk2(&t2, db, QStringLiteral("jf_qybcl"));
        desk1.FillTree();
        desk2.FillTree();   // both views end at 41
        // Neither view is refilled between the two adds. Taking the maximum from desk2's view
        // would give 42 a second time; the table already holds 42, so desk2 gets 43.
        QTreeWidgetItem *a = desk1.AddChildNode(QStringLiteral("x"), desk1.root());
        QTreeWidgetItem *b = desk2.AddChildNode(QStringLiteral("y"), desk2.root());
        QVERIFY(a && b);
        QCOMPARE(desk1.GetNodeData(a).ID, 42);
        QCOMPARE(desk2.GetNodeData(b).ID, 43);
        QCOMPARE(count(db), 3);
    }

    void deleteSubtreeDeepestFirst()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        addRow(db, 1, 0, "a");
        addRow(db, 2, 1, "b");
        addRow(db, 3, 2, "c");
        addRow(db, 4, 2, "d");
        addRow(db, 5, 0, "e");
        QTreeWidget tree;
        TTreeUtils tu(&tree, db, QStringLiteral("jf_qybcl"));
        tu.FillTree();
        // Removing 1 takes 2, 3 and 4 with it, leaving only row 5.
        QVERIFY(tu.DeleteTreeNode(tu.findNode(1)));
        QCOMPARE(count(db), 1);
        QVERIFY(!tu.findNode(3));
        QCOMPARE(tu.root()->childCount(), 1);
        QVERIFY(tu.lastSql().startsWith(QStringLiteral("DELETE")));

        // the root cannot be deleted
        QVERIFY(!tu.DeleteTreeNode(tu.root()));
        QCOMPARE(env.ui.texts(), QStringList{TTreeUtils::NoRootDelete});
        QCOMPARE(env.ui.shown.first().icon, QMessageBox::Critical);
        QCOMPARE(count(db), 1);
    }

    void deleteFailureLeavesEverything()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        addRow(db, 1, 0, "a");
        addRow(db, 2, 1, "b");
        QTreeWidget tree;
        TTreeUtils tu(&tree, db, QStringLiteral("jf_qybcl"));
        tu.FillTree();
        // a guard that refuses deleting the parent row: the child's delete is rolled back
        if (TestEnv::wantsPostgres()) {
            // Returning OLD lets a row's delete go ahead, so row 2 can be deleted and only row 1
            // raises the error. The function must exist before the trigger that names it.
            QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE FUNCTION no_del() RETURNS trigger AS $$ BEGIN IF OLD.id = "
                                                     "1 THEN RAISE EXCEPTION 'kept'; END IF; "
                                                     "RETURN OLD; END $$ LANGUAGE plpgsql")));
            QVERIFY(TestEnv::exec(
                db, QStringLiteral(
                        "CREATE TRIGGER keep BEFORE DELETE ON jf_qybcl FOR EACH ROW EXECUTE FUNCTION no_del()")));
        } else {
            // RAISE(ABORT) undoes just the failing statement. The earlier delete of row 2 comes
            // back only if both deletes share a transaction that is rolled back.
            QVERIFY(TestEnv::exec(db, QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON jf_qybcl WHEN OLD.ID = 1 "
                                                     "BEGIN SELECT RAISE(ABORT, 'kept'); END")));
        }
        QVERIFY(!tu.DeleteTreeNode(tu.findNode(1)));
        // Both rows must remain, and the view must still hold node 2, so the widget may not lose
        // items before the database work succeeds.
        QCOMPARE(count(db), 2);
        QVERIFY(tu.findNode(2));
    }

    void levelLimit()
    {
        TestEnv env;
        QSqlDatabase db = env.server();
        // Each row hangs under the one before, so ID and level are equal and row 8 is at level 8.
        for (int i = 1; i <= 8; ++i)
            addRow(db, i, i - 1, QStringLiteral("L%1").arg(i));
        QTreeWidget tree;
        TTreeUtils tu(&tree, db, QStringLiteral("jf_qybcl"));
        tu.FillTree();
        QTreeWidgetItem *l8 = tu.findNode(8);
        QCOMPARE(TTreeUtils::levelOf(l8), 8);
        // Both calls refuse a reference node at level 8, each with one message, and neither
        // inserts a row.
        QVERIFY(!tu.AddChildNode(QStringLiteral("x"), l8));
        QVERIFY(!tu.AddSiblingNode(QStringLiteral("x"), l8));
        QCOMPARE(env.ui.texts(), (QStringList{TTreeUtils::TooDeep, TTreeUtils::TooDeep}));
        QCOMPARE(count(db), 8);
        QVERIFY(tu.AddChildNode(QStringLiteral("ok"), tu.findNode(7)));   // new level 8
        // The new node gets ID 9, one above 8. With seven ancestors it fills eight of the nine
        // slots, leaving a single 0 at the end.
        QCOMPARE(tu.FilingOf(9).values(), (QVariantList{9, 7, 6, 5, 4, 3, 2, 1, 0}));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// the definition.
QTEST_MAIN(TestDbCategoryTree)
#include "test_db_categorytree.moc"
