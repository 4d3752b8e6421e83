/*
 * Works out the next document number or code from those already stored. Each New function
 * describes a column, a prefix and a counter width, run settles the connection, and next adds one
 * to the counter of the first usable row. Nothing is reserved: a number counts as taken once a row
 * holds it. A failed read gives an empty string and leaves its cause in two statics shared by all
 * callers.
 */
#include "core/docnumbers.h"
#include "core/clock.h"
#include "core/dbaccess.h"
#include "core/session.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QString &lastErrorText()
{
    static QString text;
    return text;
}

DbError &lastFailure()
{
    static DbError failure;
    return failure;
}

// Accepts ASCII digits only and refuses an empty view, so toLongLong in next gets plain digits.
bool allDigits(QStringView s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

// The width is a minimum: 42 at width 7 gives 0000042, while a longer counter keeps all its
// digits.
QString pad(qlonglong counter, int width)
{
    return QString::number(counter).rightJustified(width, QLatin1Char('0'));
}

// The false stops QSqlDatabase from opening the named connection during the lookup.
QString run(const QSqlDatabase &given, const DocNumbers::Kind &kind)
{
    // the data module's server connection, by its name (this library sits below the data module)
    const QSqlDatabase db = given.isValid() ? given : QSqlDatabase::database(QStringLiteral("adoacccon"), false);
    return DocNumbers::next(db, kind, &lastErrorText());
}

QString year() { return Clock::today().toString(QStringLiteral("yyyy")); }

}

QString DocNumbers::next(const QSqlDatabase &db, const Kind &kind, QString *error)
{
    // Candidates in descending text order; the first whose counter is all digits is the
    // largest, so a hand-typed number of the same prefix cannot stop the numbering.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 LIKE :p")
                      .arg(QLatin1String(kind.column), QLatin1String(kind.table));
    if (kind.length > 0)
        sql += QStringLiteral(" AND length(%1) = :t0").arg(QLatin1String(kind.column));
    sql += QStringLiteral(" ORDER BY %1 DESC").arg(QLatin1String(kind.column));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString like = kind.prefix;
    like.replace(QLatin1Char('%'), QString()).replace(QLatin1Char('_'), QString());
    const bool ok = DbAccess::read(db, q, [&](QSqlQuery &r) {
        r.prepare(sql);
        r.bindValue(QStringLiteral(":p"), like + QLatin1Char('%'));
        if (kind.length > 0)
            r.bindValue(QStringLiteral(":t0"), kind.length);
    }, &lastFailure());
    // The text is written only on failure, so lastError has meaning only right after an empty
    // result.
    if (!ok) {
        if (error)
            *error = lastFailure().message();
        return QString();
    }
    while (q.next()) {
        const QString v = q.value(0).toString();
        // LIKE ignores ASCII case in SQLite, so the exact prefix is tested again here.
        if (!v.startsWith(kind.prefix) || v.size() < kind.prefix.size() + kind.width)
            continue;
        const QStringView counter = QStringView(v).mid(kind.prefix.size(), kind.width);
        if (!allDigits(counter))
            continue;
        // With prefix 2024 and width 7, 20240000041 gives 20240000042; characters after the
        // counter are ignored.
        return kind.prefix + pad(counter.toLongLong() + 1, kind.width);
    }
    return kind.prefix + pad(kind.firstCounter, kind.width);
}

QString NewProductDocNo(const QSqlDatabase &db)
{
    return run(db, {"g_cpxxb", "djh", year() + CurrentUserId, 7});
}

QString NewProductCode(const QSqlDatabase &db)
{
    // Five counter digits in a length of 8 leave room for a CurrentUserId of three characters.
    return run(db, {"g_cpxxb", "cpbh", CurrentUserId, 5, 8, 30001});
}

QString NewPartDocNo(const QSqlDatabase &db)
{
    return run(db, {"g_gyljxxb", "djh", QStringLiteral("L") + CurrentUserId, 7});
}

QString NewPartMaterialNo(const QSqlDatabase &db)
{
    // The date is part of the prefix, so the count starts over each day for each user.
    const QString d = Clock::today().toString(QStringLiteral("yyMMdd"));
    return run(db, {"g_gyclxxb", "zdbh", QStringLiteral("ZD") + d + CurrentUserId, 5});
}

QString NewCustomerCode(const QSqlDatabase &db)
{
    return run(db, {"dd_khmcb", "zdkhbh", QString(), 5, 5, 20001});
}

QString NewPurchasedPartNo(const QSqlDatabase &db)
{
    return run(db, {"g_wgjb", "zdbh", QStringLiteral("W") + CurrentUserId, 7});
}

QString NewMaterialCode(const QSqlDatabase &db)
{
    return run(db, {"g_ycljgb", "zdclbh", CurrentUserId, 5, 8, 80001});
}

QString NewMemberDocNo(const QSqlDatabase &db)
{
    return run(db, {"jf_khzlb", "djh", year(), 7});
}

QString DocNumbers::lastError() { return lastErrorText(); }

DbError DocNumbers::lastDbError() { return lastFailure(); }
