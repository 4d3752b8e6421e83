/*
 * Runs the number generators against a real test database and compares each proposal with the
 * number worked out by hand. The _data slots list the cases and Qt Test calls the slot of the same
 * name once per case, so every case starts with its own TestEnv. A case seeds numbers already in
 * use, sets the global CurrentUserId that the proposals carry, and then asks for the next number.
 * Errors have to come back through DbError, which is why the tests also look for messages shown to
 * the user.
 */
#include "core/data/sqldialect.h"
#include "core/data/docnumbers.h"
#include "core/data/session.h"
#include "testenv.h"
#include <QtTest>

// Each generator over its own table, for user ID 007 on 2024-03-05.
class TestDbDocNumbers : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this slot once before the others; if it skips or fails, none of them run.
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void generators_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        const QStringList none;
        // Year, user ID and a seven-digit counter: 2024 + 007 + 0000001. With nothing under that
        // prefix the counter starts at 1.
        QTest::newRow("product doc empty") << "productdoc" << none << "20240070000001";
        // Only the first two numbers share the prefix 2024007. The 99 belongs to user 008 and the
        // 500 to 2023, so the largest is 41 and the next is 42.
        QTest::newRow("product doc after 41")
            << "productdoc" << QStringList{"20240070000041", "20240070000007", "20240080000099", "20230070000500"}
            << "20240070000042";
        QTest::newRow("product doc new year") << "productdoc" << QStringList{"20230070000500"} << "20240070000001";
        // "2024007ABCDEFG" has the right prefix and length but no digits, and "20240079" is too
        // short. Both sort above 20240070000041 as text, so a plain text maximum would pick the
        // wrong one.
        QTest::newRow("product doc hand-typed skipped")
            << "productdoc" << QStringList{"20240070000041", "2024007ABCDEFG", "20240079"} << "20240070000042";
        QTest::newRow("product code empty") << "productcode" << none << "00730001";
        // Valid codes here have eight characters. "007999999" has nine and "0079" four, so neither
        // counts although both sort after 00730005.
        QTest::newRow("product code other lengths ignored")
            << "productcode" << QStringList{"00730005", "007999999", "0079"} << "00730006";
        QTest::newRow("product code hand-typed skipped")
            << "productcode" << QStringList{"00730005", "007X0001"} << "00730006";
        // L, user ID and a seven-digit counter, without a year; the 100 of user 008 plays no part.
        QTest::newRow("part doc") << "partdoc" << QStringList{"L0070000009", "L0080000100"} << "L0070000010";
        // The two adjacent literals join to ZD24030500700001: ZD, the day 240305, user 007 and a
        // five-digit counter.
        QTest::newRow("part material empty") << "partmat" << none
                                             << "ZD2403050070000"
                                                "1";
        QTest::newRow("part material same day") << "partmat" << QStringList{"ZD24030500700012"} << "ZD24030500700013";
        // The day is part of the prefix, so the 12 reached on 240304 does not carry over to
        // 240305.
        QTest::newRow("part material new day") << "partmat" << QStringList{"ZD24030400700012"} << "ZD24030500700001";
        QTest::newRow("customer empty") << "customer" << none << "20001";
        // Customer codes hold no user ID. "300001" has six digits and "ab" none, so 20099 is the
        // largest and 20100 follows.
        QTest::newRow("customer 20099") << "customer" << QStringList{"20099", "20005", "300001", "ab"} << "20100";
        QTest::newRow("purchased part") << "purchased" << QStringList{"W0070000001"} << "W0070000002";
        QTest::newRow("material empty") << "material" << none << "00780001";
        QTest::newRow("material other lengths") << "material" << QStringList{"00780010", "0078001"} << "00780011";
        QTest::newRow("member empty") << "member" << none << "20240000001";
        // Year and counter only: the 900 of 2023 is left out and 41 leads to 42.
        QTest::newRow("member after") << "member" << QStringList{"20240000041", "20230000900"} << "20240000042";
    }

    void generators()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        TestEnv env;
        // The year and day inside the expected numbers come from this clock; with the real time
        // they would change with the calendar.
        env.ui.fixedNow = QDateTime(QDate(2024, 3, 5), QTime(10, 0));
        CurrentUserId = QStringLiteral("007");
        // `key`: a column the table requires, given the same value
        struct Target {
            const char *table;
            const char *column;
            QString (*gen)(const QSqlDatabase &, DbError *);
            const char *key = nullptr;
        };
        const QHash<QString, Target> targets{
            {"productdoc", {"g_cpxxb", "djh", NewProductDocNo}},
            {"productcode", {"g_cpxxb", "cpbh", NewProductCode}},
            {"partdoc", {"g_gyljxxb", "djh", NewPartDocNo}},
            {"partmat", {"g_gyclxxb", "zdbh", NewPartMaterialNo}},
            {"customer", {"dd_khmcb", "zdkhbh", NewCustomerCode, "khbh"}},
            {"purchased", {"g_wgjb", "zdbh", NewPurchasedPartNo}},
            {"material", {"g_ycljgb", "zdclbh", NewMaterialCode}},
            {"member", {"jf_khzlb", "djh", NewMemberDocNo}},
        };
        // value() gives an empty Target for an unlisted kind, with no function to call, so each
        // new kind in the data rows needs an entry above.
        const Target t = targets.value(kind);
        // tables that the schema already holds are used as they are
        if (!SqlDialect::tableExists(env.server(), QLatin1String(t.table)))
            QVERIFY(TestEnv::exec(
                env.server(),
                QStringLiteral("CREATE TABLE %1 (%2 VARCHAR(30))").arg(QLatin1String(t.table), QLatin1String(t.column))));
        for (const QString &v : existing)
            QVERIFY(TestEnv::exec(
                env.server(),
                t.key ? QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                            .arg(QLatin1String(t.table), QLatin1String(t.column), QLatin1String(t.key))
                      : QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(QLatin1String(t.table), QLatin1String(t.column)),
                t.key ? QVariantList{v, v} : QVariantList{v}));
        QCOMPARE(t.gen(QSqlDatabase(), nullptr), expected);   // the data module's connection by default
        QCOMPARE(t.gen(env.server(), nullptr), expected);     // a proposal: asking again gives the same
        QVERIFY(env.ui.shown.isEmpty());
    }

    // A "_" or "%" in the user ID is a character of the prefix, not a wildcard: numbering
    // goes on after its own largest number and ignores look-alikes.
    void wildcardsInTheUserId_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        // Were the "_" to match any character, axb30009 would count and the answer would pass
        // 30009. Only the first two codes belong to a_b, so 30005 leads to 30006.
        QTest::newRow("underscore") << "a_b" << QStringList{"a_b30005", "a_b30001", "axb30009"} << "a_b30006";
        QTest::newRow("underscore, only look-alikes") << "a_b" << QStringList{"axb30009", "ab_30004"} << "a_b30001";
        // 1x230077 would fit "1%2" read as a pattern. "1%2x0001" does begin with the user ID but
        // is not numeric, so 41 is the largest.
        QTest::newRow("percent") << "1%2" << QStringList{"1%230041", "1x230077", "1%2x0001"} << "1%230042";
        // The "!" must stand for itself too: a!b30003 has to be found and a%b30008 left out.
        QTest::newRow("escape character") << "a!b" << QStringList{"a!b30003", "a%b30008"} << "a!b30004";
    }
    void wildcardsInTheUserId()
    {
        QFETCH(QString, userId);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        TestEnv env;
        CurrentUserId = userId;
        for (const QString &v : existing)
            QVERIFY(TestEnv::exec(env.server(), QStringLiteral("INSERT INTO g_cpxxb (cpbh) VALUES (?)"), {v}));
        QCOMPARE(NewProductCode(env.server()), expected);
        QVERIFY(env.ui.shown.isEmpty());
    }

    // At save, a generated number another desk has saved since it was proposed gives way
    // to the next free one; a free one stays as it is.
    void stillFreeAtSave_data()
    {
        QTest::addColumn<QStringList>("generated");    // zdclbh = clbh
        QTest::addColumn<QStringList>("typedCodes");   // clbh only, typed by hand
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("still free") << QStringList{"00780001"} << QStringList{} << "00780002"
                                    << "00780002";
        QTest::newRow("taken by another desk") << QStringList{"00780001", "00780002"} << QStringList{} << "00780002"
                                               << "00780003";
        // The replacement follows the largest number in use, 4, and not the proposal, 2: the
        // result is 5.
        QTest::newRow("others went further")
            << QStringList{"00780002", "00780003", "00780004"} << QStringList{} << "00780002"
            << "00780005";
        // Among the generated numbers 00780002 would be free, but hand-typed codes occupy 2 and 3
        // in clbh. Both columns count, so 4 is the next free one.
        QTest::newRow("typed by hand above") << QStringList{"00780001"} << QStringList{"00780002", "00780003"} << "00780002"
                                             << "00780004";
    }
    void stillFreeAtSave()
    {
        QFETCH(QStringList, generated);
        QFETCH(QStringList, typedCodes);
        QFETCH(QString, proposed);
        QFETCH(QString, expected);
        TestEnv env;
        CurrentUserId = QStringLiteral("007");
        for (const QString &v : generated)
            QVERIFY(TestEnv::exec(
                env.server(), QStringLiteral("INSERT INTO g_ycljgb (clbh, zdclbh, clmcgg) VALUES (?, ?, '圆钢 Φ45')"),
                {v, v}));
        // An empty zdclbh marks these rows as not generated, so only their clbh can reveal that
        // the code is taken.
        for (const QString &v : typedCodes)
            QVERIFY(TestEnv::exec(
                env.server(),
                QStringLiteral("INSERT INTO g_ycljgb (clbh, zdclbh, clmcgg) VALUES (?, '', '方钢 20x20')"), {v}));
        const DocNumbers::Kind kind = DocNumbers::kindOf(DocNumbers::Doc::MaterialCode);
        DbError error;
        QCOMPARE(DocNumbers::stillFree(env.server(), kind, proposed, "clbh", &error), expected);
        QVERIFY2(!error.isError(), qPrintable(error.details()));
    }

    void databaseErrorIsReportedToTheCaller()
    {
        TestEnv env;
        CurrentUserId = QStringLiteral("007");
        QVERIFY(TestEnv::exec(env.server(), QStringLiteral("DROP TABLE dd_khmcb")));
        DbError error;
        // The default-constructed connection stands for the data module's own, as in generators().
        // With the table dropped the query must fail, and the caller gets an empty number plus the
        // error.
        QVERIFY(NewCustomerCode({}, &error).isEmpty());   // no dd_khmcb table
        QVERIFY(!error.message().isEmpty());
        QVERIFY(env.ui.shown.isEmpty());   // the window that asked shows it
    }
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after it, or the program
// does not link.
QTEST_MAIN(TestDbDocNumbers)
#include "test_db_docnumbers.moc"
