/*
 * Fills the part-quotation tables of a test database with two products, P and Q, and builds the
 * header map that a quotation window would hand over. workingRows writes finished result rows to
 * g_cpbjmxb, while partRows writes the inputs (parts, processes, materials and prices) to four
 * other tables. Both use the same product codes, so either set can be loaded alone or both
 * together; LJ-03 exists among the inputs alone.
 */
#pragma once
#include "core/quotation/partquote.h"
#include "testenv.h"
#include <QtTest>

// Two products of the part-level road. 减速机箱体 (P): two parts with a material row each
// side, a total row of 310 minutes and an empty unit price; processes on three parts
// (车削 twice on LJ-01 with 30 + 30 minutes, jgje 20 and 10, zsl 4) and materials on three
// codes, one of them missing from the price list. 减速机端盖 (Q): one part, one process, one
// material.
namespace PartQuoteFixture {

inline const QString P = QStringLiteral("CP-2024-031");
inline const QString Q = QStringLiteral("CP-2024-032");
inline const QDateTime Now(QDate(2024, 5, 6), QTime(9, 30));

// Binds the 19 values by position, so each list must follow the column order below. A failed
// QVERIFY returns from this helper alone: the test is marked failed, yet the caller goes on to its
// next row.
inline void working(QSqlDatabase db, const QVariantList &row)
{
    QVERIFY(TestEnv::exec(db,
                          QStringLiteral("INSERT INTO g_cpbjmxb (ljbh, ljmc, clbh, clmc, sl, zzl, zs, clje, jgje, "
                                         "rclje, bmclje, tlje, gljez, lljez, hjdj, hjje, cpbh, ljbz, ljbh_djh) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          row));
}

// A null that still carries the type Double, so it binds as SQL NULL and stays distinct from 0.
inline QVariant null() { return QVariant(QMetaType(QMetaType::Double)); }

inline void workingRows(QSqlDatabase db)
{
    const QString part = PartQuote::PartFlag, material = PartQuote::MaterialFlag;
    // The amounts up to hjdj are per piece: 21.76 + 96 + 12.5 + 8 - 1.2 + 6.85 + 11.63 = 155.54.
    // hjje is that times sl 4, 622.16.
    working(db, {"LJ-01", "箱体", "", "含1种材料", 4, 3.2, 60, 21.76, 96, 12.5, 8, 1.2, 6.85, 11.63, 155.54, 622.16, P,
                 part, "LJD-0001"});
    // Repeats the part's sl, zzl and clje, so a sum over the product has to separate the rows by
    // ljbz or it counts the 21.76 twice.
    working(db, {"LJ-01", "箱体", "CL-0012", "冷轧板 SPCC 2.0", 4, 3.2, null(), 21.76, null(), null(), null(), null(),
                 0, 0, null(), null(), P, material, "LJD-0001"});
    working(db, {"LJ-02", "端盖", "", "含1种材料", 2, 0.75, 35, 4.2, 40, 0, 0, 0, 2.21, 4.42, 50.83, 101.66, P, part,
                 "LJD-0002"});
    // Sums are weighted by sl: zs 60 x 4 + 35 x 2 = 310, clje 21.76 x 4 + 4.2 x 2 = 95.44. The row
    // carries the part flag as well, so ljbh is what marks it as the total.
    working(db, {PartQuote::TotalRow, "  ", "  ", "  ", 6, 14.3, 310, 95.44, 464, 50, 32, 4.8, 31.82, 55.36, null(),
                 723.82, P, part, "     "});
    working(db, {"LJ-11", "端盖", "", "含1种材料", 5, 4, 60, 22.4, 90, 0, 0, 0, 5.62, 11.24, 129.26, 646.3, Q, part,
                 "LJD-0011"});
    working(db, {PartQuote::TotalRow, "  ", "  ", "  ", 5, 20, 300, 112, 450, 0, 0, 0, 28.1, 56.2, null(), 646.3, Q,
                 part, "     "});
}

// Parts with their quantities, their processes and materials, and two price-list rows.
inline void partRows(QSqlDatabase db)
{
    const QString partSql = QStringLiteral("INSERT INTO g_gyljxxb (djh, ljbh, ljmc, cpbh, zsl) VALUES (?, ?, ?, ?, ?)");
    QVERIFY(TestEnv::exec(db, partSql, {"LJD-0001", "LJ-01", "箱体", P, 4}));
    QVERIFY(TestEnv::exec(db, partSql, {"LJD-0002", "LJ-02", "端盖", P, 2}));
    QVERIFY(TestEnv::exec(db, partSql, {"LJD-0003", "LJ-03", "法兰", P, 3}));
    QVERIFY(TestEnv::exec(db, partSql, {"LJD-0011", "LJ-11", "端盖", Q, 5}));
    const QString processSql = QStringLiteral("INSERT INTO g_gygxmcb (cpbh, ljbh, gxmc, zbgs, djgs, jgje, jgje_l) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?)");
    QVERIFY(TestEnv::exec(db, processSql, {P, "LJ-01", "车削", 30, 30, 20, 16}));
    // Differs from the row above in its amounts alone, so product, part and process name do not
    // identify a row; jgje is 30 across the two.
    QVERIFY(TestEnv::exec(db, processSql, {P, "LJ-01", "车削", 30, 30, 10, 8}));
    QVERIFY(TestEnv::exec(db, processSql, {P, "LJ-02", "车削", 15, 45, 25, 20}));
    QVERIFY(TestEnv::exec(db, processSql, {P, "LJ-02", "铣削", 10, 20, 12.5, 10}));
    QVERIFY(TestEnv::exec(db, processSql, {P, "LJ-03", "钻孔", null(), 10, 6, 5}));
    QVERIFY(TestEnv::exec(db, processSql, {Q, "LJ-11", "磨削", 20, 40, 18, 15}));
    const QString materialSql =
        QStringLiteral("INSERT INTO g_gyclxxb (cpbh, ljbh, clbh, clmc, zzl) VALUES (?, ?, ?, ?, ?)");
    QVERIFY(TestEnv::exec(db, materialSql, {P, "LJ-01", "CL-0012", "冷轧板 SPCC 2.0", 3.2}));
    QVERIFY(TestEnv::exec(db, materialSql, {P, "LJ-02", "CL-0012", "冷轧板 SPCC 2.0", 1.8}));
    QVERIFY(TestEnv::exec(db, materialSql, {P, "LJ-02", "CL-0020", "45#圆钢 Φ30", 0.75}));
    // This code has no row in g_ycljgb, so a lookup by clbh finds no price for LJ-03.
    QVERIFY(TestEnv::exec(db, materialSql, {P, "LJ-03", "CL-9999", "不锈钢板 304", 2.5}));
    QVERIFY(TestEnv::exec(db, materialSql, {Q, "LJ-11", "CL-0020", "45#圆钢 Φ30", 4}));
    const QString priceSql =
        QStringLiteral("INSERT INTO g_ycljgb (clbh, clmcgg, xhgg, dj1, dj2) VALUES (?, ?, ?, ?, ?)");
    // clje in workingRows is zzl x dj1: 3.2 x 6.8 = 21.76 for LJ-01. With dj2 it would be 19.84,
    // so a mix-up of the two prices shows.
    QVERIFY(TestEnv::exec(db, priceSql, {"CL-0012", "冷轧板 SPCC 2.0", "2.0*1250*2500", 6.8, 6.2}));
    QVERIFY(TestEnv::exec(db, priceSql, {"CL-0020", "45#圆钢 Φ30", "Φ30", 5.6, 5.1}));
}

// The quotation window's converted header values for a product.
inline QVariantMap header(const QString &cpbh, const QString &cpmc, const QString &khmc, const QString &ddh,
                          const QString &bjdh, const QDate &bjrq)
{
    // Both products get the same amounts, which agree with each other where they depend: 420 plus
    // 8 % is 453.6. Writing 10.0 rather than 10 makes the variants hold doubles.
    return {{"cpbh", cpbh},
            {"cpmc", cpmc},
            {"khmc", khmc},
            {"ddh", ddh},
            {"bjdh", bjdh},
            {"bjrq", QDateTime(bjrq, QTime(0, 0))},
            {"hjje", 1185.32},
            {"llbl", 10.0},
            {"swll", 13.0},
            {"wgjje", 420.0},
            {"wgll", 8.0},
            {"wgjhje", 453.6},
            {"glbl", 5.0},
            {"bzje", 50.0},
            {"ysje", 30.0},
            {"sjje", 0.0},
            {"gzje", 20.0},
            {"clfdll", 10.0},
            {"jgfdll", -5.0},
            {"bzsm", "含运费，不含安装"},
            // the window may pass the total row's amounts too; the save reads its own
            {"llje", 1.0}};
}

inline QVariantMap headerP() { return header(P, "减速机箱体", "华东机械厂", "DD-2024-017", "BJ-0031", {2024, 5, 6}); }
// Dated earlier than P, with a customer name that shares its first three characters, so a date or
// name filter can be made to match one product or both.
inline QVariantMap headerQ()
{
    return header(Q, "减速机端盖", "华东机电公司", "DD-2024-018", "BJ-0032", {2024, 4, 20});
}
}
