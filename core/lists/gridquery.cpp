/*
 * Takes a finished select apart into a TGridQuery. Both fromSelect() overloads first bring the
 * values to the ":name" form, then split() cuts off the closing ORDER BY and wraps the rest as a
 * sub-select. Positions in the text come from scanSql(), so a question mark or keyword inside
 * quotes is not taken for SQL.
 */
#include "core/lists/gridquery.h"
#include <QRegularExpression>

namespace {
// Positions of the SQL text outside quotes, with their parenthesis depth.
template <class F>
void scanSql(const QString &sql, F &&visit)
{
    QChar quote;
    int depth = 0;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            // A doubled quote, as in 'it''s', closes the text and reopens it at the next
            // character, so nothing inside reaches visit().
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        visit(i, depth);
    }
}

TGridQuery split(QString sql, QVariantMap values)
{
    TGridQuery q;
    q.values = std::move(values);
    // the last ORDER BY outside parentheses and quotes ends the select
    static const QRegularExpression orderBy(QStringLiteral("\\bORDER\\s+BY\\b"), QRegularExpression::CaseInsensitiveOption);
    int cut = -1;
    scanSql(sql, [&](int i, int depth) {
        if (depth == 0 && (sql.at(i) == QLatin1Char('O') || sql.at(i) == QLatin1Char('o'))) {
            // Anchored at i, the match cannot run ahead into a sub-select or a quoted text.
            const auto m =
                orderBy.match(sql, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch())
                cut = i;
        }
    });
    if (cut >= 0) {
        static const QRegularExpression keyword(QStringLiteral("^\\s*ORDER\\s+BY\\s*"),
                                                QRegularExpression::CaseInsensitiveOption);
        QString order = sql.mid(cut).remove(keyword).trimmed();
        // the terms name output columns: drop a table qualifier ("g.clmcgg")
        static const QRegularExpression qualifier(QStringLiteral("(^|,)\\s*[A-Za-z_][A-Za-z0-9_]*\\."));
        // "g.clmcgg DESC, g.iid" becomes "clmcgg DESC,iid": outside the sub-select the alias g no
        // longer exists.
        order.replace(qualifier, QStringLiteral("\\1"));
        q.orderBy = order;
        sql.truncate(cut);
    }
    q.from = QLatin1Char('(') + sql.trimmed() + QStringLiteral(") qm_sel");
    return q;
}
}

TGridQuery TGridQuery::fromSelect(const QString &sql, const QVariantMap &values)
{
    QVariantMap named;
    // Keys may come with or without the colon; the pager searches the SQL for the key as stored,
    // so it must carry one.
    for (auto it = values.begin(); it != values.end(); ++it)
        named.insert(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(), it.value());
    return split(sql, named);
}

TGridQuery TGridQuery::fromSelect(const QString &sql, const QVariantList &values)
{
    // the grid adds named conditions of its own, and one statement cannot mix the styles
    QString named;
    QVariantMap map;
    int last = 0, n = 0;
    scanSql(sql, [&](int i, int) {
        if (sql.at(i) != QLatin1Char('?'))
            return;
        // "a = ? AND b = '?'" becomes "a = :qm_p0 AND b = '?'"; a mark beyond the end of the list
        // gets an invalid QVariant.
        const QString name = QStringLiteral(":qm_p%1").arg(n);
        named += sql.mid(last, i - last) + name;
        map.insert(name, values.value(n));
        ++n;
        last = i + 1;
    });
    named += sql.mid(last);
    return split(named, map);
}
