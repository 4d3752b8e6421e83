#pragma once
// A product made of two parts on the part-level road, for the copy and the roll-up: 安装支架
// with the base plate LJ-07 (2 off) and the side plate LJ-08 (1 off), their material lines
// by weight with blank dimensions, their processes by set-up and unit minutes, their unit
// costs, a quotation header and two purchased parts; and the product 电机壳体 that the copy
// writes over, holding rows of its own.
#include "core/data/sqldialect.h"
#include "testenv.h"
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace TwoPartProduct {
inline const QDateTime Now(QDate(2024, 5, 6), QTime(9, 30));
inline const QString Bracket = QStringLiteral("00730001");   // 安装支架, the source
inline const QString Housing = QStringLiteral("00730002");   // 电机壳体, the target
inline const QString BasePlate = QStringLiteral("L0070000007");
inline const QString SidePlate = QStringLiteral("L0070000008");

// Every row of a select as its values joined by "|", a null as nothing.
inline QStringList rows(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QStringList out;
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return {q.lastError().text()};
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << (q.isNull(i) ? QString() : q.value(i).toString());
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

inline void fixture(QSqlDatabase db)
{
    const auto exec = [&db](const QString &sql, const QVariantList &v) {
        QVERIFY2(TestEnv::exec(db, sql, v), qPrintable(sql));
    };
    const QString product = QStringLiteral("INSERT INTO g_cpxxb (djh, cpbh, cpmc, khmc) VALUES (?, ?, ?, ?)");
    exec(product, {"20240070000001", Bracket, "安装支架", "华东机械厂"});
    exec(product, {"20240070000002", Housing, "电机壳体", "南方模具"});

    const QString part = QStringLiteral("INSERT INTO g_gyljxxb (djh, ljbh, ljmc, cpbh, zsl, gyr, czy, zzl, zclje) "
                                        "VALUES (?, ?, ?, ?, ?, ?, 'admin', ?, ?)");
    // the side plate entered first: the roll-up orders parts by drawing number
    exec(part, {SidePlate, "LJ-08", "侧板", Bracket, 1, "李四", 2.1, 10.92});
    exec(part, {BasePlate, "LJ-07", "底板", Bracket, 2, "张三", 10.1, 55.64});

    // material lines in entry order; the base plate's bar stock has no dimension row
    const QString line =
        QStringLiteral("INSERT INTO g_gyclxxb (zdbh, cpbh, ljbh_djh, ljbh, ljmc, djh, clbh, clmc, ggr, gg, "
                       "jgg, bz, sl, zl, zzl, clje, dj, dj_l, cldj, cldj_l) "
                       "VALUES (?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    exec(line, {"ZD24050100700001", Bracket, BasePlate, "LJ-07", "底板", "C1002", "冷轧板 SPCC", "3mm", "520.5x320",
                "518x318", "板料", 2, 3.85, 7.7, 40.04, 5.2, 4.8, 20.02, 18.48});
    exec(line, {"ZD24050100700002", Bracket, BasePlate, "LJ-07", "底板", "C0451", "圆钢 45#", "Φ40", "Φ40x120",
                "Φ38x118", "棒料", 2, 1.2, 2.4, 15.6, 6.5, 6, 7.8, 7.2});
    exec(line, {"ZD24050100700003", Bracket, SidePlate, "LJ-08", "侧板", "C1002", "冷轧板 SPCC", "3mm", "420x215",
                "418x213", "板料", 1, 2.1, 2.1, 10.92, 5.2, 4.8, 10.92, 10.08});
    const QString plate = QStringLiteral("INSERT INTO g_gygsb_bl (gl_iid, djh, ljbh, cpbh, zdbh, clbh, hd, cd, kd) "
                                         "VALUES (7, 'x', ?, ?, ?, 'C1002', ?, ?, ?)");
    exec(plate, {"LJ-07", Bracket, "ZD24050100700001", 3, 520.5, 320});
    exec(plate, {"LJ-07", Bracket, "ZD24050100700001", 4, 600, 300});   // a second row: the first is taken
    exec(plate, {"LJ-08", Bracket, "ZD24050100700003", 3, 420, 215});

    const QString process =
        QStringLiteral("INSERT INTO g_gygxmcb (cpbh, ljbh_djh, ljbh, ljmc, djh, pxxh, gxbh, gxmc, gxnr, "
                       "zbgs, djgs, dj, dj_l, jgje, jgje_l, ygxm) "
                       "VALUES (?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    exec(process,
         {Bracket, BasePlate, "LJ-07", "底板", 1, "G01", "铣削", "铣上下平面", 30, 12.5, 1.8, 1.6, 45.6, 40.32, "张三"});
    exec(process, {Bracket, BasePlate, "LJ-07", "底板", 2, "G02", "钻孔", "钻4-Φ9孔", 10, 4, 1.5, 1.2, 12, 10.08, "张三"});
    exec(process, {Bracket, SidePlate, "LJ-08", "侧板", 1, "G05", "折弯", "折弯两道", 20, 6, 1.5, 1.3, 18, 15.6, "李四"});

    const QString unit =
        QStringLiteral("INSERT INTO g_cpxxbhljb (cpbh, cpmc, khmc, ljbh_djh, ljbh, ljsl, gyr, jhrq, xgrq, czy, "
                       "dgzl, djgs, dgbmj, dgclje, dgclje_l, dgflje, dgjje, dgljdj, djjgje, djjgje_l, "
                       "djjgje_rcl, djjgje_bmcl, gljez, lljez) "
                       "VALUES (?, '安装支架', '华东机械厂', ?, ?, ?, ?, ?, '2024-05-01', 'admin', ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?)");
    exec(unit, {Bracket, BasePlate, "LJ-07", 2,     "张三", SqlDialect::toDb(db, QDate(2024, 6, 30)),
                5.05,    16.5,      3.33,    27.82, 25.68,  1.35,
                12.5,    1.5,       57.6,    50.4,  8.5,    6.25,
                4.94,    9.88});
    exec(unit, {Bracket, SidePlate, "LJ-08", 1,     "李四", SqlDialect::toDb(db, QDateTime()),
                2.1,     6,         1.8,     10.92, 10.08,  0.4,
                4.25,    0.75,      18,      15.6,  0,      3.2,
                1.59,    3.17});

    exec(QStringLiteral(
             "INSERT INTO g_cpbjhzb (djh, cpbh, cpmc, khmc, ddh, bjdh, bjrq, zt, ywy, hjje, llbl, llje, swll, "
             "swje, zgs, clje, jgje, bzje, glbl, glje, bzsm, yclfbz, jgfbz) "
             "VALUES ('', ?, '安装支架', '华东机械厂', 'DD-2405', 'BJ-17', ?, '已报价', '王五', 15800.25, 10, "
             "22.93, 13, 1817.03, 0.7, 66.56, 133.2, 120, 5, 11.47, '含包装', '厂外价格', '厂内价格')"),
         {Bracket, SqlDialect::toDb(db, QDate(2024, 5, 2))});
    const QString wgj =
        QStringLiteral("INSERT INTO g_wgjmxb (wlbh, wlmc, pyzjh, xh, gg, dw, dj, sl, je, drq, bzsm, djh, gysmc, "
                       "cpbh, cpmc) VALUES (?, ?, 'x', ?, ?, ?, ?, ?, ?, ?, '', '', ?, ?, '安装支架')");
    exec(wgj, {"W0070000001", "深沟球轴承", "6204", "20x47x14", "个", 8.5, 4, 34,
               SqlDialect::toDb(db, QDate(2024, 5, 1)), "人本轴承", Bracket});
    exec(wgj, {"W0070000002", "内六角螺栓 M8x25", "", "M8x25", "个", 0.35, 16, 5.6,
               SqlDialect::toDb(db, QDate(2024, 5, 1)), "标准件商行", Bracket});
}

// What 电机壳体 held before: a part, a material line with its plate and blank dimensions,
// a process, unit costs, a purchased part and a numbered quotation header.
inline void targetRows(QSqlDatabase db, const QString &headerDjh)
{
    const auto exec = [&db](const QString &sql, const QVariantList &v) {
        QVERIFY2(TestEnv::exec(db, sql, v), qPrintable(sql));
    };
    exec(QStringLiteral(
             "INSERT INTO g_gyljxxb (djh, ljbh, ljmc, cpbh, zsl) VALUES ('L0070000020', 'KT-01', '壳体', ?, 1)"),
         {Housing});
    exec(QStringLiteral("INSERT INTO g_gyclxxb (zdbh, cpbh, ljbh_djh, ljbh, clbh, bz) "
                        "VALUES ('ZD24050600700009', ?, 'L0070000020', 'KT-01', 'C2001', '板料')"),
         {Housing});
    exec(QStringLiteral(
             "INSERT INTO g_gygsb_bl (gl_iid, cpbh, zdbh, hd, cd, kd) VALUES (0, ?, 'ZD24050600700009', 8, 300, 300)"),
         {Housing});
    exec(QStringLiteral(
             "INSERT INTO g_gygsb_mp (gl_iid, cpbh, zdbh, gg, zl) VALUES (0, ?, 'ZD24050600700008', '铸件', 12.5)"),
         {Housing});
    exec(
        QStringLiteral("INSERT INTO g_gygxmcb (cpbh, ljbh_djh, ljbh, gxmc) VALUES (?, 'L0070000020', 'KT-01', '车削')"),
        {Housing});
    exec(QStringLiteral("INSERT INTO g_cpxxbhljb (cpbh, ljbh_djh, ljbh, ljsl) VALUES (?, 'L0070000020', 'KT-01', 1)"),
         {Housing});
    exec(QStringLiteral("INSERT INTO g_wgjmxb (wlbh, wlmc, cpbh) VALUES ('W0070000009', '油封', ?)"), {Housing});
    exec(QStringLiteral("INSERT INTO g_cpbjhzb (djh, cpbh, cpmc, hjje) VALUES (?, ?, '电机壳体', 980.5)"),
         {headerDjh, Housing});
}
}
