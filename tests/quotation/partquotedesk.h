/*
 * Fills a test database with product quotations whose figures fit together, and offers the maps
 * and lookups to work with them. Rows are composed as column-to-value maps by partRow(), with()
 * and header(), then written through insert(); detail() can add a matching base row linked by the
 * new iid. fixture() stores the products, while settings() separately sets the global rates and
 * price choices, so a test that depends on both has to call both. Many amounts are derived from
 * one another, and changing one means recomputing the others.
 */
#pragma once
#include "core/quotation/partquote.h"
#include "core/data/sqldialect.h"
#include "core/data/tglobal.h"
#include "coreenv.h"
#include <QtTest>

// Three products of the part-level road as a roll-up leaves them.
// 液压支架 (Bracket): one part (base amounts 100 / 200 / 10 / 5 / 2, quantity 3) with one material
// line (40), its total row (95 minutes), base rows for all three, two purchased parts (380 and
// 120) and a header with packaging 50, transport 30, tooling 20, mark-ups 10 / -5 / 8 and rates
// 5 / 10 / 10, stored twice.
// 焊接机架 (Frame): detail rows without base rows whose sums make a direct cost of 900 with its
// two purchased parts (120) and one auxiliary line (30); its header adds 60 + 40.
// 端盖 (Cover): nothing but the product code.
namespace PartQuoteDesk {

inline const QString Bracket = QStringLiteral("CP-2024-031");
inline const QString Frame = QStringLiteral("CP-2024-032");
// fixture() stores no row under this code, which makes it the case of a product without any data.
inline const QString Cover = QStringLiteral("CP-2024-033");
inline const QString BracketDjh = QStringLiteral("BJ2024-031");
inline const QString FrameDjh = QStringLiteral("BJ2024-032");
inline const QDateTime Now(QDate(2024, 5, 6), QTime(10, 15));

// Inserts one row of `values` into `table`; the new row's iid.
inline qlonglong insert(QSqlDatabase db, const QString &table, const QVariantMap &values)
{
    // One placeholder for each value. keys() and values() of a QVariantMap both come in key order,
    // so columns and bound values line up. Table and column names go into the statement as text
    // and must therefore be literal names from the tests.
    QStringList marks;
    for (int i = 0; i < values.size(); ++i)
        marks << QStringLiteral("?");
    const bool ok =
        CoreEnv::exec(db,
                      QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, values.keys().join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                      values.values());
    if (!ok)
        return -1;
    // Takes the highest iid as the new one, which holds as long as ids rise and nothing else
    // inserts into the table in between.
    return CoreEnv::scalar(db, QStringLiteral("SELECT MAX(iid) FROM %1").arg(table)).toLongLong();
}

// A detail row and, when `withBase`, its base row (numbers as numbers, empty ones 0).
inline qlonglong detail(QSqlDatabase db, const QVariantMap &values, bool withBase)
{
    const qlonglong iid = insert(db, QStringLiteral("g_cpbjmxb"), values);
    // A failed insert returned -1, and a base row must not point to it.
    if (withBase && iid > 0) {
        QVariantMap base;
        // Amounts missing from the detail row become 0.0 here and missing texts an empty string,
        // so the base row has a value in each of these columns. Columns outside the two lists,
        // such as dygje, are not carried over.
        for (const char *c :
             {"clje", "jgje", "rclje", "bmclje", "tlje", "sl", "zzl", "zs", "gljez", "lljez", "hjdj", "hjje"})
            base.insert(QLatin1String(c), values.value(QLatin1String(c), 0.0));
        for (const char *c : {"ljbh", "ljmc", "clbh", "clmc", "cpbh", "ljbz", "ljbh_djh"})
            base.insert(QLatin1String(c), values.value(QLatin1String(c), QString()));
        // The link back to the detail row; without it the base row could not be matched to its
        // source.
        base.insert(QStringLiteral("jiid"), iid);
        insert(db, QStringLiteral("g_cpbjmxb_bak"), base);
    }
    // The id of the detail row, also when a base row was written after it.
    return iid;
}

// The columns a part row needs before any amounts; callers add those through with().
inline QVariantMap partRow(const QString &cpbh, const QString &ljbh, const QString &djh, double sl)
{
    return {{"cpbh", cpbh},
            {"ljbh", ljbh},
            {"ljmc", QStringLiteral("底座")},
            {"clbh", QString()},
            {"clmc", QStringLiteral("含1种材料")},
            {"sl", sl},
            {"ljbz", PartQuote::PartFlag},
            {"ljbh_djh", djh}};
}

// Works on its own copy of row, so the caller's map stays as it was. Where both maps have a key,
// the value from more wins.
inline QVariantMap with(QVariantMap row, const QVariantMap &more)
{
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// The amount is computed, so it always agrees with quantity and price: 20 pieces at 6 give 120.
inline void purchased(QSqlDatabase db, const QString &cpbh, const QString &wlbh, const QString &wlmc, double sl, double dj)
{
    insert(db, QStringLiteral("g_wgjmxb"),
           {{"cpbh", cpbh},
            {"wlbh", wlbh},
            {"wlmc", wlmc},
            {"gg", QStringLiteral("标准")},
            {"sl", sl},
            {"dw", QStringLiteral("件")},
            {"dj", dj},
            {"je", sl * dj},
            {"gysmc", QStringLiteral("宁波液压件厂")}});
}

inline QVariantMap header(QSqlDatabase db, const QString &djh, const QString &cpbh, const QString &cpmc,
                          const QVariantMap &numbers)
{
    // Order and quotation numbers are cut from the end of the product code: CP-2024-031 gives
    // DD-24-031 and BJD-031. listRow() uses the same cuts, so change both together. The numbers
    // are merged last and can replace any of these columns.
    return with({{"djh", djh},
                 {"cpbh", cpbh},
                 {"cpmc", cpmc},
                 {"khmc", QStringLiteral("华东机械厂")},
                 {"ddh", QStringLiteral("DD-") + cpbh.right(6)},
                 {"bjdh", QStringLiteral("BJD-") + cpbh.right(3)},
                 {"bjrq", SqlDialect::toDb(db, QDateTime(QDate(2024, 5, 6), QTime(0, 0)))}},
                numbers);
}

// The Bracket part's unit price adds up as 100 + 200 + 10 + 5 - 2 = 313, with tlje subtracted. On
// that come 5 % (15.65) and 10 % (31.3), making 359.95, and 10 % tax gives 395.945; three pieces
// make 1187.835.
inline void fixture(QSqlDatabase db)
{
    // 液压支架
    detail(db,
           with(partRow(Bracket, "ZJ-01", "LJ2024-0001", 3), {{"zzl", 2.5},
                                                              {"zs", 35.0},
                                                              {"clje", 100.0},
                                                              {"jgje", 200.0},
                                                              {"rclje", 10.0},
                                                              {"bmclje", 5.0},
                                                              {"tlje", 2.0},
                                                              {"gljez", 15.65},
                                                              {"lljez", 31.3},
                                                              {"hjdj", 395.945},
                                                              {"hjje", 1187.835}}),
           true);
    // Same ljbh and ljbh_djh as the part above it; ljbz is what tells the material line from its
    // part.
    detail(db,
           {{"cpbh", Bracket},
            {"ljbh", "ZJ-01"},
            {"ljmc", QStringLiteral("底座")},
            {"clbh", "C-45"},
            {"clmc", QStringLiteral("45#圆钢")},
            {"sl", 3.0},
            {"zzl", 2.5},
            {"clje", 40.0},
            {"gljez", 0.0},
            {"lljez", 0.0},
            {"ljbz", PartQuote::MaterialFlag},
            {"ljbh_djh", "LJ2024-0001"}},
           true);
    // The part's amounts times its quantity of 3, for example 3 × 100 = 300 and 3 × 15.65 = 46.95.
    // hjdj is left out, so the base row gets 0 for it.
    detail(db,
           {{"cpbh", Bracket},
            {"ljbh", PartQuote::TotalRow},
            {"ljmc", "  "},
            {"clbh", "  "},
            {"clmc", "  "},
            {"sl", 3.0},
            {"zzl", 7.5},
            {"zs", 95.0},
            {"clje", 300.0},
            {"jgje", 600.0},
            {"rclje", 30.0},
            {"bmclje", 15.0},
            {"tlje", 6.0},
            {"gljez", 46.95},
            {"lljez", 93.9},
            {"hjje", 1187.835},
            {"ljbz", PartQuote::PartFlag},
            {"ljbh_djh", "     "}},
           true);
    purchased(db, Bracket, "WG-101", QStringLiteral("液压油缸"), 1, 380);
    purchased(db, Bracket, "WG-102", QStringLiteral("密封件"), 20, 6);
    // The header total follows from the rows: 1187.835 + 50 + 30 + 0 + 20 and the purchased 500
    // raised by 8 % to 540 make 1827.835.
    const QVariantMap bracketNumbers{{"bzje", 50.0},
                                     {"ysje", 30.0},
                                     {"sjje", 0.0},
                                     {"gzje", 20.0},
                                     {"glbl", 5.0},
                                     {"llbl", 10.0},
                                     {"swll", 10.0},
                                     {"wgjje", 500.0},
                                     {"wgll", 8.0},
                                     {"clfdll", 10.0},
                                     {"jgfdll", -5.0},
                                     {"hjje", 1827.835},
                                     {"bzsm", QStringLiteral("含包装运输")}};
    // An older number with the same figures for the same product, inserted first so that the row
    // with BracketDjh has the later iid. A lookup by product code alone finds both.
    insert(db, QStringLiteral("g_cpbjhzb"),
           header(db, QStringLiteral("BJ2023-007"), Bracket, QStringLiteral("液压支架"), bracketNumbers));
    insert(db, QStringLiteral("g_cpbjhzb"), header(db, BracketDjh, Bracket, QStringLiteral("液压支架"), bracketNumbers));

    // 焊接机架: direct cost 400 + 300 + 40 + 20 - 10 + 120 + 30 = 900
    detail(db,
           with(partRow(Frame, "JJ-01", "LJ2024-0002", 2),
                {{"zzl", 12.5}, {"zs", 60.0}, {"clje", 250.0}, {"rclje", 40.0}, {"bmclje", 20.0}, {"tlje", 10.0}, {"hjje", 555.5}}),
           false);
    // Its 150 and the part's 250 make up the 400 of material in the sum above.
    detail(db,
           {{"cpbh", Frame},
            {"ljbh", "JJ-01"},
            {"clbh", "C-Q235"},
            {"clmc", QStringLiteral("Q235钢板")},
            {"sl", 2.0},
            {"zzl", 12.5},
            {"clje", 150.0},
            {"ljbz", PartQuote::MaterialFlag},
            {"ljbh_djh", "LJ2024-0002"}},
           false);
    // Holds the processing cost in three pieces, 200 + 60 + 40 = 300, and has no jgje of its own.
    detail(db,
           {{"cpbh", Frame},
            {"ljbh", PartQuote::TotalRow},
            {"sl", 2.0},
            {"zzl", 25.0},
            {"zs", 60.0},
            {"dygje", 200.0},
            {"dlje", 60.0},
            {"jxje", 40.0},
            {"ljbz", PartQuote::PartFlag}},
           false);
    // 4 × 20 and 2 × 20 give the 120 that the header repeats as wgjje.
    purchased(db, Frame, "WG-201", QStringLiteral("脚轮"), 4, 20);
    purchased(db, Frame, "WG-202", QStringLiteral("把手"), 2, 20);
    // Auxiliary lines hang on the document number, not on the product code as the other rows do.
    insert(db, QStringLiteral("g_plmxb"),
           {{"djh", FrameDjh}, {"wlbh", "FL-01"}, {"wlmc", QStringLiteral("焊丝")}, {"sl", 2.0}, {"dj", 15.0}, {"je", 30.0}});
    insert(db, QStringLiteral("g_cpbjhzb"),
           header(db, FrameDjh, Frame, QStringLiteral("焊接机架"),
                  {{"bzje", 60.0}, {"ysje", 40.0}, {"glbl", 5.0}, {"llbl", 10.0}, {"swll", 13.0}, {"wgjje", 120.0}}));
}

// The settings a roll-up leaves: outside material prices, in-house processing, profit on all.
inline void settings(const QString &profitBase = PartQuote::ProfitOnAll)
{
    // These are global values that outlast a test, so each test relying on them should set them
    // afresh. The rates 10, 5 and 10 equal the Bracket header's swll, glbl and llbl; the Frame
    // header differs with a swll of 13.
    Global->strcljgbz = PartQuote::OutsidePrice;
    Global->strjgjgbz = PartQuote::InsidePrice;
    Global->strllbz = profitBase;
    Global->s_sl = QStringLiteral("10");
    Global->s_gll = QStringLiteral("5");
    Global->s_ll = QStringLiteral("10");
}

// The list row the quotation list hands over for a product.
inline QVariantMap listRow(const QString &cpbh, const QString &cpmc, const QString &djh)
{
    // Here bjrq is a plain QDateTime, whereas header() first converts it for the database in use.
    return {{"khmc", QStringLiteral("华东机械厂")},
            {"cpbh", cpbh},
            {"cpmc", cpmc},
            {"ddh", QStringLiteral("DD-") + cpbh.right(6)},
            {"bjdh", QStringLiteral("BJD-") + cpbh.right(3)},
            {"djh", djh},
            {"bjrq", QDateTime(QDate(2024, 5, 6), QTime(0, 0))}};
}

// One value of a product's detail row (its total row when ljbh is the total's).
inline QVariant value(QSqlDatabase db, const QString &cpbh, const QString &ljbh, const QString &ljbz, const char *column)
{
    // A column name cannot be bound as a parameter, so it is put into the text; the three keys are
    // bound. ljbz is needed because a part and its material line share cpbh and ljbh.
    return CoreEnv::scalar(
        db, QStringLiteral("SELECT %1 FROM g_cpbjmxb WHERE cpbh = ? AND ljbh = ? AND ljbz = ?").arg(QLatin1String(column)),
        {cpbh, ljbh, ljbz});
}

}
