#pragma once
// What the text search's tests and the list queries' share: the rows a query gives, sorted,
// to set beside those of a plain LIKE.
#include "testenv.h"
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>

namespace TextSearchKit {
using Ids = QList<int>;

inline QSqlDatabase server() { return QSqlDatabase::database(QStringLiteral("adoacccon"), false); }

// a fixture's text, NULL for nullptr
inline QVariant text(const char *s)
{
    return s ? QVariant(QString::fromUtf8(s)) : QVariant(QMetaType(QMetaType::QString));
}

inline Ids ids(QSqlQuery &q)
{
    Ids out;
    while (q.next())
        out << q.value(0).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

inline int count(QSqlDatabase db, const QString &sql, const QVariantMap &values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        qWarning() << sql << q.lastError().text();
        return -1;
    }
    for (auto it = values.begin(); it != values.end(); ++it)
        if (sql.contains(it.key()))
            q.bindValue(it.key(), it.value());
    if (!q.exec() || !q.next()) {
        qWarning() << sql << q.lastError().text();
        return -1;
    }
    return q.value(0).toInt();
}

inline Ids select(QSqlDatabase db, const QString &sql, const QVariantMap &values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        qWarning() << sql << q.lastError().text();
        return {-1};
    }
    for (auto it = values.begin(); it != values.end(); ++it)
        if (sql.contains(it.key()))
            q.bindValue(it.key(), it.value());
    if (!q.exec()) {
        qWarning() << sql << q.lastError().text();
        return {-1};
    }
    return ids(q);
}

// The longest stretch of a search text between wildcards, in characters.
inline int longestRun(const QString &text, bool literal)
{
    if (literal)
        return int(text.toUcs4().size());
    int best = 0;
    for (const QString &run : text.split(QRegularExpression(QStringLiteral("[%_]"))))
        best = std::max(best, int(run.toUcs4().size()));
    return best;
}
}
