/*
 * Fills the process and term tables with the same names and checks that the process store, the
 * process list's search and the term list's statement agree on them. Two wrappers, one for each
 * list, turn a search text into the names found, so the same checks on wildcards run against both.
 */
#include "core/lists/listquery.h"
#include "core/reference/processlist.h"
#include "core/reference/processstore.h"
#include "core/reference/processtermstore.h"
#include "coreenv.h"
#include <QSqlQuery>
#include <QtTest>
#include <functional>

// What the process and term lists read beside what the editors write through the shared
// record store: names, units, and the searches by the beginning of a name.
class TestDbProcessStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void namesUnitsAndSearch()
    {
        CoreEnv env;
        QSqlDatabase db = env.server();
        // 攻丝M_6 and 攻丝MX6 differ only at the underscore: a search that took it as the LIKE
        // wildcard would find both.
        for (const char *n : {"铣削", "车削精加工", "车削", "攻丝M_6", "攻丝MX6", "50%切削"}) {
            const QString name = QString::fromUtf8(n);
            QVERIFY(CoreEnv::exec(
                db, QStringLiteral("INSERT INTO g_jgdjb (gxmc, dw) VALUES (?, ?)"),
                {name, name.startsWith(QStringLiteral("攻")) ? QStringLiteral("个") : QStringLiteral("小时")}));
            QVERIFY(CoreEnv::exec(db, QStringLiteral("INSERT INTO g_syb (gxmc, gysy) VALUES (?, '术语')"), {name}));
        }
        // dw stays unset here, so units() has to leave this row out while names() still lists it.
        QVERIFY(CoreEnv::exec(db, QStringLiteral("INSERT INTO g_jgdjb (gxmc) VALUES ('无单位')")));
        ProcessStore store(db);
        const QStringList all{"50%切削", "攻丝MX6", "攻丝M_6", "无单位", "车削", "车削精加工", "铣削"};
        QCOMPARE(store.names(), all);
        QCOMPARE(store.units(), (QStringList{"个", "小时"}));
        QVERIFY(store.iidByName(QStringLiteral("车削")) > 0);
        // The beginning of a name is not enough for this look-up, and 0 means that no process was
        // found.
        QCOMPARE(store.iidByName(QStringLiteral("车")), 0);

        const std::function<QStringList(const QString &)> processes = [&db](const QString &text) {
            TListSource source = ProcessList::source();
            source.columns = QStringLiteral("iid, gxmc");
            // The search comes back as the parts of a statement with its values, put together
            // below.
            const TGridQuery q = ListQuery::search(db, source, text);
            return CoreEnv::column(
                db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4").arg(q.columns, q.from, q.where, q.orderBy),
                q.values, QStringLiteral("gxmc"));
        };
        const std::function<QStringList(const QString &)> terms = [&db](const QString &name) {
            QString sql;
            QVariantMap values;
            ProcessTermStore::listStatement(db, name, &sql, &values);
            return CoreEnv::column(db, sql, values, QStringLiteral("gxmc"));
        };
        QCOMPARE(processes(QString()), all);
        QCOMPARE(processes(QStringLiteral("车削")), (QStringList{"车削", "车削精加工"}));
        QCOMPARE(terms(QStringLiteral("车削")), (QStringList{"车削", "车削精加工"}));
        // the name's own "_" and "%" are themselves
        for (const auto &list : {processes, terms}) {
            QCOMPARE(list(QStringLiteral("攻丝M_6")), QStringList{"攻丝M_6"});
            QCOMPARE(list(QStringLiteral("50%")), QStringList{"50%切削"});
            // No name begins with a percent sign; taken as a wildcard it would bring back every
            // row.
            QCOMPARE(list(QStringLiteral("%")), QStringList());
        }
    }
};

QTEST_GUILESS_MAIN(TestDbProcessStore)
#include "test_db_processstore.moc"
