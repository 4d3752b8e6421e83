/*
 * Loads two products and their cost lines into a test database, with separate tables for material,
 * processing, outsourced and other costs. product() writes the master rows, fixture() adds the
 * lines, and bracket() returns the first product's values as a SheetProduct. Lines are told apart
 * by djh, since the statements hold the product code and name as literals.
 */
#pragma once
#include "core/quotation/quotationstore.h"
#include "testenv.h"
#include <QtTest>

// Two products with their cost lines: 安装支架 costs 19.8 (material), 112.5 (processing: 75 and
// 37.5), 70 (outsourced), 30 (other); 电机壳体 one material line of 13.
namespace SheetFixture {

inline const QDateTime Now(QDate(2024, 5, 6), QTime(9, 30));
inline const QDateTime Day(QDate(2024, 5, 6), QTime(0, 0));
inline const QString Bracket = QStringLiteral("20240070000001");
inline const QString Housing = QStringLiteral("20240070000002");

inline void product(QSqlDatabase db, const QVariantList &row)
{
    QVERIFY(TestEnv::exec(db,
                          QStringLiteral("INSERT INTO g_cpxxb (djh, cpbh, cpmc, cplb, khmc, ddbh, ywy) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                          row));
}

// 安装支架: material 19.8, processing 112.5, outsourced 70, other 30; 电机壳体: one material line.
inline void fixture(QSqlDatabase db)
{
    product(db, {Bracket, "00730001", "安装支架", "冲压件", "华东机械厂", "DD-2024-017", "李明"});
    product(db, {Housing, "00730002", "电机壳体", "铸件", "南方模具", "DD-2024-018", "王芳"});
    const QString material =
        QStringLiteral("INSERT INTO g_clcbb (djh, cpbh, cpmc, cplb, clbh, clmc, clxhgg, dw, dj, sl, je, "
                       "czy, bzsm) VALUES (?, '00730001', '安装支架', '冲压件', ?, ?, ?, ?, ?, ?, ?, '李明', ?)");
    // je is stored ready-made and has to stay dj x sl: 1.65 x 12 = 19.8.
    QVERIFY(TestEnv::exec(db, material, {Bracket, "C0001", "冷轧板 SPCC", "δ1.5", "公斤", 1.65, 12, 19.8, "下料"}));
    QVERIFY(TestEnv::exec(db, material, {Housing, "C0002", "圆钢 45#", "Φ30", "米", 6.5, 2, 13, ""}));
    // The in-house and outsourced tables take the same columns. A table name cannot be bound as a
    // parameter, so arg() puts it in place of %1.
    const QString process = QStringLiteral("INSERT INTO %1 (djh, gxmc, dw, dj, sl, je, czy, bzsm, cpbh, cpmc) "
                                           "VALUES (?, ?, '件', ?, ?, ?, '李明', ?, '00730001', '安装支架')");
    QVERIFY(TestEnv::exec(db, process.arg("g_cljgb"), {Bracket, "车削", 37.5, 2, 75, ""}));
    QVERIFY(TestEnv::exec(db, process.arg("g_cljgb"), {Bracket, "铣削", 37.5, 1, 37.5, "精铣"}));
    QVERIFY(TestEnv::exec(db, process.arg("g_cljgbww"), {Bracket, "镀锌", 0.35, 200, 70, ""}));
    QVERIFY(TestEnv::exec(db,
                          QStringLiteral("INSERT INTO g_clqtb (djh, xmmc, je, sl, dj, czy, cpbh, cpmc, bzsm) "
                                         "VALUES (?, '包装费', 30, 1, 30, '李明', '00730001', '安装支架', '')"),
                          {Bracket}));
}

inline SheetProduct bracket()
{
    // Initialised by position: the order number comes before the customer here, the reverse of the
    // column order in product().
    return {Bracket, "00730001", "安装支架", "冲压件", "DD-2024-017", "华东机械厂", "李明"};
}

}
