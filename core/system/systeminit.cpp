#include "core/system/systeminit.h"
#include "core/data/dbaccess.h"
#include "core/data/dbstore.h"
#include "core/data/sqldialect.h"

namespace {
// Every table the initialisation empties, in the order it empties them. Names of tables that
// no area of the schema creates yet are kept here, so a subsystem that adds one to the
// schema has it emptied without touching this file; add a new business table here.
const char *const EmptiedTables[] = {
    "g_cldy",         // leftover print detail
    "g_cpbjhzb",      // part-level quotation headers
    "g_cpbjhzbbak",   // part-level quotation history headers
    "g_cpbjmxb",      // part-level quotation detail rows
    "g_cpdy",         // leftover print master
    "g_cpxxb",        // products
    "g_csb",
    "g_gyclxxb",    // materials of parts
    "g_gygsb_bl",   // part material shapes
    "g_gygsb_fgg", "g_gygsb_mp", "g_gygsb_tsg", "g_gygsb_ybl", "g_gygsb_ygl",
    "g_gygxmcb",   // processes of parts
    "g_gyljxxb",   // parts
    "g_gysb",      // suppliers
    "g_hjgsb",     // hours summary
    "g_hjzlb",     // material summary
    "g_jgdjb",     // process price list
    "g_khb",       // part-level print header
    "g_mxb",       // part-level print lines
    "g_syb",       // process terms
    "g_tsjgb",     // special steel prices
    "g_wgjb",      // purchased parts
    "g_wgjmxb",    // purchased-part lines of products
    "g_ycljgb",    // material price list
    "g_clbjhzb",   // quotation sheet headers
    "g_clbjmxb",   // quotation sheet lines
    "g_clcbb",     // material cost lines
    "g_cljgb",     // processing cost lines
    "g_clqtb",     // other cost lines
    // Rows keyed by a product, part, quotation or material number: product and material
    // numbers start again after the emptying, so rows left here would attach to the new
    // records that draw the same numbers.
    "g_cljgbww",       // outsourced-processing cost lines
    "g_plmxb",         // auxiliary materials of products
    "g_cpxxbhljb",     // per-part unit costs of products
    "dd_bjwjb",        // part drawings
    "g_cpbjmxb_bak",   // part-level quotation base rows
    "g_cpbjmxbbakz",   // part-level quotation history lines
    "g_wgjmxbbakz",    // part-level quotation history purchased parts
    "g_ycltpb",        // material pictures
};
}

QStringList SystemInit::tables()
{
    QStringList out;
    for (const char *t : EmptiedTables)
        out << QString::fromLatin1(t);
    return out;
}

QStringList SystemInit::presentTables(const QSqlDatabase &db)
{
    QStringList out;
    for (const QString &t : tables())
        if (SqlDialect::tableExists(db, t))
            out << t;
    return out;
}

DbError SystemInit::run(QSqlDatabase db)
{
    DbError begin;
    if (!SqlDialect::beginWrite(db, &begin))
        return begin;
    DbError error;
    bool ok = true;
    // names from the list above only
    for (const QString &t : presentTables(db))
        if (!(ok = DbStatement::exec(db, QStringLiteral("DELETE FROM ") + t, &error)))
            break;
    if (SqlDialect::finishTransaction(db, ok, &error))
        return {};
    return error;
}
