#pragma once
// The rows a member statement gives, as text, for comparing with what a window shows.
#include "core/lists/listquery.h"
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtDebug>

namespace StatementRows {
using Rows = QList<QStringList>;

// The rows of a statement, each value as text (numbers in their shortest form).
inline Rows rows(QSqlDatabase db, const TListStatement &st, const QStringList &columns)
{
    Rows out;
    QSqlQuery q(db);
    q.prepare(st.sql);
    for (auto it = st.values.begin(); it != st.values.end(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec()) {
        qWarning() << q.lastError().text() << st.sql;
        return out;
    }
    while (q.next()) {
        QStringList r;
        for (const QString &c : columns) {
            const QVariant v = q.value(c);
            if (v.typeId() == QMetaType::QString)
                r << v.toString();
            else if (v.typeId() == QMetaType::QDateTime)
                r << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else
                r << QString::number(v.toDouble(), 'g', 15);
        }
        out << r;
    }
    return out;
}
}
