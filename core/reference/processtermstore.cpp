#include "core/reference/processtermstore.h"
#include "core/files/importlayout.h"
#include "core/data/dbstore.h"
#include "core/data/pinyin.h"
#include "core/data/rowbatch.h"
#include "core/data/sqldialect.h"
#include "core/files/workbookreader.h"
#include <QSqlQuery>
#include <QVariant>

const TableDesc &ProcessTermStore::table()
{
    using T = TableDesc::Type;
    static const TableDesc desc(QStringLiteral("g_syb"), {
                                                             {QStringLiteral("gxmc"), T::Text},
                                                             {QStringLiteral("gysy"), T::Text},
                                                             {QStringLiteral("pyzjh"), T::Text},
                                                             {QStringLiteral("drq"), T::DateTime},
                                                         });
    return desc;
}

ProcessTermStore::ProcessTermStore(QSqlDatabase db) : RecordStore(db, table()) {}

void ProcessTermStore::listStatement(const QSqlDatabase &db, const QString &name, QString *sql, QVariantMap *values)
{
    values->clear();
    const QString order = QStringLiteral("gxmc, gysy");
    if (name.isEmpty()) {
        *sql = table().selectSql({}, {}, order);
        return;
    }
    *sql = table().selectSql(
        {}, QStringLiteral("gxmc %1 :gxmc%2").arg(SqlDialect::likeOperator(db), QLatin1String(SqlDialect::LikeEscape)),
        order);
    values->insert(QStringLiteral(":gxmc"), SqlDialect::startsWithPattern(name));
}

bool ProcessTermStore::exists(const QString &gxmc, const QString &gysy)
{
    QSqlQuery q(database());
    return run(database(), q, QStringLiteral("SELECT COUNT(*) FROM g_syb WHERE gxmc = :gxmc AND gysy = :gysy"),
               {{QStringLiteral(":gxmc"), gxmc}, {QStringLiteral(":gysy"), gysy}})
           && q.next() && q.value(0).toInt() > 0;
}

ProcessTermStore::ImportResult ProcessTermStore::importSheet(const WorkbookReader &book, const QDate &drq,
                                                             const std::function<void()> &progress)
{
    ImportResult result;
    QSqlDatabase db = database();
    DbStatement::Prepared del(db, QStringLiteral("DELETE FROM g_syb WHERE gxmc = :gxmc AND gysy = :gysy"));
    DbStatement::Prepared ins(
        db, QStringLiteral("INSERT INTO g_syb (gxmc, gysy, pyzjh, drq) VALUES (:gxmc, :gysy, :pyzjh, :drq)"));
    const QVariant day = SqlDialect::toDb(db, drq);
    RowBatchWriter writer(db);
    for (int row = 1; row < book.rowCount(); ++row) {
        using ImportLayout::Import;
        const QString gxmc =
            book.cellText(row, ImportLayout::column(Import::ProcessTerms, QStringLiteral("gxmc"))).trimmed();
        const QString gysy =
            book.cellText(row, ImportLayout::column(Import::ProcessTerms, QStringLiteral("gysy"))).trimmed();
        if (gxmc.isEmpty() || gysy.isEmpty())
            continue;
        if (progress)
            progress();
        writer.write(row + 1, [&](DbError *error) {
            const QVariantMap pair{{QStringLiteral(":gxmc"), gxmc}, {QStringLiteral(":gysy"), gysy}};
            QVariantMap term = pair;
            term.insert(QStringLiteral(":pyzjh"), pyzjh(gxmc));
            term.insert(QStringLiteral(":drq"), day);
            return del.run(pair, error) && ins.run(term, error);
        });
    }
    writer.finish();
    result.written = writer.written();
    result.failed = writer.failures();
    return result;
}
