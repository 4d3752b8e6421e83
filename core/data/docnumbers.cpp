/*
 * Proposes document numbers made of a prefix and a zero-padded counter. kindOf() describes where a
 * kind is stored and how it looks, next() reads the largest stored number and adds one, and
 * nextNumbers() counts on from there. stillFree() checks a proposal again at save time and moves
 * past numbers already in use. Nothing is reserved in the database, so two callers asking before
 * either has saved can get the same number.
 */
#include "core/data/docnumbers.h"
#include "core/data/dbstore.h"
#include "core/data/clock.h"
#include "core/data/dbaccess.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

namespace {

// Accepts ASCII digits only, where QChar::isDigit would also take digits of other scripts; an
// empty text is no counter.
bool allDigits(QStringView s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

// Fills up but does not cut: pad(42, 5) gives 00042, while pad(100000, 5) keeps its six digits.
QString pad(qlonglong counter, int width) { return QString::number(counter).rightJustified(width, QLatin1Char('0')); }

QString run(const QSqlDatabase &given, const DocNumbers::Kind &kind, DbError *error)
{
    // the data module's server connection, by its name (this library sits below the data module)
    const QSqlDatabase db = given.isValid() ? given : QSqlDatabase::database(QStringLiteral("adoacccon"), false);
    return DocNumbers::next(db, kind, error);
}

QString year() { return Clock::today().toString(QStringLiteral("yyyy")); }

}

QString DocNumbers::next(const QSqlDatabase &db, const Kind &kind, DbError *error)
{
    // Candidates in descending text order; the first whose counter is all digits is the
    // largest, so a hand-typed number of the same prefix cannot stop the numbering.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 LIKE :p%3")
                      .arg(QLatin1String(kind.column), QLatin1String(kind.table), QLatin1String(SqlDialect::LikeEscape));
    // a "_" or "%" of a user ID is a character of the prefix, not a wildcard
    QVariantMap values{{QStringLiteral(":p"), SqlDialect::startsWithPattern(kind.prefix)}};
    // With a fixed length and prefix, the text order of numeric counters is also their numeric
    // order.
    if (kind.length > 0) {
        sql += QStringLiteral(" AND length(%1) = :t0").arg(QLatin1String(kind.column));
        values.insert(QStringLiteral(":t0"), kind.length);
    }
    sql += QStringLiteral(" ORDER BY %1 DESC").arg(QLatin1String(kind.column));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!DbStatement::read(db, q, sql, values, error))
        return QString();
    while (q.next()) {
        const QString v = q.value(0).toString();
        // LIKE ignores ASCII case in SQLite, so the prefix is compared again exactly. Values too
        // short for a full counter are passed over as well.
        if (!v.startsWith(kind.prefix) || v.size() < kind.prefix.size() + kind.width)
            continue;
        // Only the first `width` characters after the prefix count: with prefix L01 and width 7,
        // L010000012 gives 0000012 and the proposal L010000013.
        const QStringView counter = QStringView(v).mid(kind.prefix.size(), kind.width);
        if (!allDigits(counter))
            continue;
        return kind.prefix + pad(counter.toLongLong() + 1, kind.width);
    }
    // No stored value fits, so the kind starts at its first counter, for a customer 20001.
    return kind.prefix + pad(kind.firstCounter, kind.width);
}

namespace {
// Whether a row carries `number` in the kind's column or in `keyColumn`; nullopt on error.
std::optional<bool> carried(const QSqlDatabase &db, const DocNumbers::Kind &kind, const QString &number,
                            const char *keyColumn, DbError *error)
{
    QString sql =
        QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :n").arg(QLatin1String(kind.table), QLatin1String(kind.column));
    QVariantMap values{{QStringLiteral(":n"), number}};
    // The key column is compared with the same number, since a record may have been given it there
    // by hand.
    if (keyColumn) {
        sql += QStringLiteral(" OR %1 = :k").arg(QLatin1String(keyColumn));
        values.insert(QStringLiteral(":k"), number);
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!DbStatement::read(db, q, sql, values, error))
        return std::nullopt;
    // One row is enough; false means free, whereas a failed query has already returned nullopt.
    return q.next();
}

// The number after `number` of the same prefix and width; empty when it is not one of the kind.
QString following(const DocNumbers::Kind &kind, const QString &number)
{
    // Stricter than next(): the length must fit exactly, so a number with anything after its
    // counter has no successor here.
    if (!number.startsWith(kind.prefix) || number.size() != kind.prefix.size() + kind.width)
        return {};
    const QStringView counter = QStringView(number).mid(kind.prefix.size());
    if (!allDigits(counter))
        return {};
    return kind.prefix + pad(counter.toLongLong() + 1, kind.width);
}
}

QString DocNumbers::stillFree(const QSqlDatabase &db, const Kind &kind, const QString &proposed, const char *keyColumn,
                              DbError *error)
{
    QString candidate = proposed;
    // hand-typed keys may sit right above the largest number: step over a few of them
    for (int step = 0; step < 1000 && !candidate.isEmpty(); ++step) {
        const std::optional<bool> taken = carried(db, kind, candidate, keyColumn, error);
        if (!taken)
            return {};
        if (!*taken)
            return candidate;
        QString after = following(kind, candidate);
        if (step == 0) {
            // first clash: go on from where the kind has got to by now, if that is further
            const QString reached = next(db, kind, error);
            if (reached.isEmpty())
                return {};
            // Text comparison orders numbers only at equal length. If 0012 is taken, `after` is
            // 0013; when others have meanwhile saved up to 0040, `reached` is 0041 and wins.
            // `after` is empty when the proposal is not of this kind, for example when it carries
            // an earlier day's prefix, and then `reached` is used.
            if (after.isEmpty() || (reached.size() == after.size() && reached > after))
                after = reached;
        }
        candidate = after;
    }
    // Gives the empty result a cause, so the caller can tell why there is no number.
    if (error)
        *error = DbError::failure(QStringLiteral("编号 %1 之后找不到未用的编号。").arg(proposed));
    return {};
}

QString DocNumbers::reproposedText(const QString &taken, const QString &fresh)
{
    return QStringLiteral("自动生成的编号 %1 已被别的记录使用，已改为新编号 %2，请核对后再保存。").arg(taken, fresh);
}

DocNumbers::Kind DocNumbers::kindOf(Doc doc)
{
    switch (doc) {
    case Doc::ProductDoc:
        // Year and user ID in the prefix give each user a separate count that starts again every
        // year.
        return {"g_cpxxb", "djh", year() + CurrentUserId, 7};
    case Doc::ProductCode:
        // Five counter digits in a total of 8 leave three characters for the user ID; longer or
        // shorter codes are not looked at.
        return {"g_cpxxb", "cpbh", CurrentUserId, 5, 8, 30001};
    case Doc::PartDoc:
        return {"g_gyljxxb", "djh", QStringLiteral("L") + CurrentUserId, 7};
    case Doc::PartMaterial:
        // The date in the prefix makes the count start again at 00001 each day for each user.
        return {"g_gyclxxb", "zdbh",
                QStringLiteral("ZD") + Clock::today().toString(QStringLiteral("yyMMdd")) + CurrentUserId, 5};
    case Doc::Customer:
        // Without a prefix all users share one count; the required length of 5 keeps codes of
        // other lengths out of it.
        return {"dd_khmcb", "zdkhbh", QString(), 5, 5, 20001};
    case Doc::PurchasedPart:
        return {"g_wgjb", "zdbh", QStringLiteral("W") + CurrentUserId, 7};
    case Doc::MaterialCode:
        return {"g_ycljgb", "zdclbh", CurrentUserId, 5, 8, 80001};
    case Doc::MemberDoc:
        // No user ID here, so all desks draw on one count per year.
        return {"jf_khzlb", "djh", year(), 7};
    // a part-level quotation header's own number, which its auxiliary-material lines carry
    case Doc::PartQuoteDoc:
        return {"g_cpbjhzb", "djh", QStringLiteral("BJ") + CurrentUserId, 7};
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return {"", "", QString(), 0};
}

QString NewProductDocNo(const QSqlDatabase &db, DbError *error)
{
    // The kind is built at each call, so a new day, year or user shows in the very next number.
    return run(db, DocNumbers::kindOf(DocNumbers::Doc::ProductDoc), error);
}
QString NewProductCode(const QSqlDatabase &db, DbError *error)
{
    return run(db, DocNumbers::kindOf(DocNumbers::Doc::ProductCode), error);
}
QString NewPartDocNo(const QSqlDatabase &db, DbError *error)
{
    return run(db, DocNumbers::kindOf(DocNumbers::Doc::PartDoc), error);
}
QString NewPartMaterialNo(const QSqlDatabase &db, DbError *error)
{
    return run(db, DocNumbers::kindOf(DocNumbers::Doc::PartMaterial), error);
}
QString NewCustomerCode(const QSqlDatabase &db, DbError *error)
{
    return run(db, DocNumbers::kindOf(DocNumbers::Doc::Customer), error);
}
QString NewPurchasedPartNo(const QSqlDatabase &db, DbError *error)
{
    return run(db, DocNumbers::kindOf(DocNumbers::Doc::PurchasedPart), error);
}
QString NewMaterialCode(const QSqlDatabase &db, DbError *error)
{
    return run(db, DocNumbers::kindOf(DocNumbers::Doc::MaterialCode), error);
}
QString NewMemberDocNo(const QSqlDatabase &db, DbError *error)
{
    return run(db, DocNumbers::kindOf(DocNumbers::Doc::MemberDoc), error);
}

QStringList DocNumbers::nextNumbers(const QSqlDatabase &db, const Kind &kind, int count, DbError *error)
{
    QStringList out;
    if (count <= 0)
        return out;
    // Only the first number comes from the database, the rest are counted up in memory: if it ends
    // in 0000008, a count of 3 gives 8, 9 and 10. Rows saved by others in between would go
    // unnoticed, so the numbering lock must be held.
    QString number = next(db, kind, error);
    if (number.isEmpty())
        return out;
    out << number;
    // next() returns exactly prefix and counter, so all that follows the prefix is the number to
    // count from.
    const QStringView tail = QStringView(number).mid(kind.prefix.size());
    qlonglong counter = tail.toLongLong();
    while (out.size() < count)
        out << kind.prefix + pad(++counter, kind.width);
    return out;
}
