// The statements that fill a category tree, without the tree.
#include "core/lists/categorytreequery.h"
#include "coreenv.h"
#include <QtTest>

class TestDbCategoryTreeQuery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void categoryTreeDepthFirst()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        // 1 and 5 at the top, 2 and 3 under 1, 4 under 3; 9 under a missing 8; 6 and 7 a cycle
        const QList<QVariantList> rows{{1, 0, "板材"}, {2, 1, "冷轧板"}, {3, 1, "热轧板"}, {4, 3, "Q235"},
                                       {5, 0, "棒材"}, {9, 8, "孤儿"},   {6, 7, "环A"},    {7, 6, "环B"}};
        // Inserting in plain id order leaves the depth-first order to the reader: 4 must come out
        // under 3 and before 5.
        for (const QVariantList &r : rows)
            QVERIFY(CoreEnv::exec(
                db, QStringLiteral("INSERT INTO jf_qybcl (ID, PID, Caption2, kmh, kmm) VALUES (?, ?, ?, ?, ?)"),
                {r[0], r[1], r[2], r[0].toString(), r[2]}));
        TCategoryTreeQuery tq(db, QStringLiteral("jf_qybcl"));
        QVector<TCategoryNode> nodes;
        QVERIFY(tq.read(&nodes));
        QStringList got;
        // Id, parent and caption go into one text, so a single compare checks order and parentage.
        // Rows 9, 6 and 7 must be absent, since no path from the top (parent 0) reaches them.
        for (const TCategoryNode &n : nodes)
            got << QStringLiteral("%1<%2 %3").arg(n.id).arg(n.parentId).arg(n.caption);
        QCOMPARE(got, (QStringList{"1<0 板材", "2<1 冷轧板", "3<1 热轧板", "4<3 Q235", "5<0 棒材"}));
        TCategoryTreeQuery missing(db, QStringLiteral("no_such_table"));
        // The vector still holds the five nodes of the first read, so finding it empty afterwards
        // shows that a failed read clears it.
        QVERIFY(!missing.read(&nodes));
        QVERIFY(nodes.isEmpty());
        QVERIFY(!missing.lastDbError().message().isEmpty());
    }
};

QTEST_MAIN(TestDbCategoryTreeQuery)
#include "test_db_categorytreequery.moc"
