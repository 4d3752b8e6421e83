/*
 * Maps pipe names to tables and reads their rows for a report. The registry is one shared object
 * filled with the built-in pipes on first use; a data source looks a name up there, builds the
 * SELECT from the entry and copies the result into a PipeData. Linking detail rows to their master
 * isn't done in the statement: the entry just names the master pipe and the link field, and the
 * whole table is read.
 */
#include "platform/reportpipes.h"
#include "core/data/dberror.h"
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace Report {

namespace {
// connection names of the data module (Tdbhouse::localConnectionName / serverConnectionName)
const QString LocalConnection = QStringLiteral("bdado");
const QString ServerConnection = QStringLiteral("adoacccon");
}

PipeRegistry::PipeRegistry()
{
    const auto L = Connection::Local;
    // The values of an entry follow PipeDef: name, table, connection, master, link, order. Detail
    // pipes sort by the link field or the line number, since that order is the one their rows come
    // out in.
    m_pipes = {
        {QStringLiteral("qkhdb_s"), QStringLiteral("tb_khb2"), L, {}, {}, {}},
        {QStringLiteral("qdddb_s"),
         QStringLiteral("tb_mxb2"),
         L,
         QStringLiteral("qkhdb_s"),
         QStringLiteral("zdjh"),
         {QStringLiteral("zdjh"), QStringLiteral("ixh")}},
        {QStringLiteral("qcpdb_s"), QStringLiteral("g_cpdy"), L, {}, {}, {}},
        {QStringLiteral("qcldb_s"),
         QStringLiteral("g_cldy"),
         L,
         QStringLiteral("qcpdb_s"),
         QStringLiteral("cpbh"),
         {QStringLiteral("cpbh"), QStringLiteral("ixh")}},
        {QStringLiteral("qkhdbgy_s"), QStringLiteral("gy_khb"), L, {}, {}, {}},
        {QStringLiteral("qdddbgy_s"),
         QStringLiteral("gy_mxb"),
         L,
         QStringLiteral("qkhdbgy_s"),
         QStringLiteral("zdjh"),
         {QStringLiteral("zdjh"), QStringLiteral("ixh")}},
        {QStringLiteral("qkdst_s"), QStringLiteral("jf_dhdyb"), Connection::Server, {}, {}, {}},
        // the part-level quotation print: its header row and its lines in print order
        {QStringLiteral("qljbjkh_s"), QStringLiteral("g_khb"), L, {}, {}, {}},
        {QStringLiteral("qljbjmx_s"),
         QStringLiteral("g_mxb"),
         L,
         QStringLiteral("qljbjkh_s"),
         QStringLiteral("cpbh"),
         {QStringLiteral("ixh")}},
    };
}

PipeRegistry &PipeRegistry::instance()
{
    static PipeRegistry r;
    return r;
}

void PipeRegistry::add(const PipeDef &def)
{
    for (PipeDef &p : m_pipes)
        if (p.name == def.name) {
            // Replaced in place, so the pipe keeps its position in names().
            p = def;
            return;
        }
    m_pipes << def;
}

// The pointer goes into m_pipes, and add() may move that list's elements: don't keep it across an
// add().
const PipeDef *PipeRegistry::find(const QString &name) const
{
    for (const PipeDef &p : m_pipes)
        if (p.name == name)
            return &p;
    return nullptr;
}

QStringList PipeRegistry::names() const
{
    QStringList l;
    for (const PipeDef &p : m_pipes)
        l << p.name;
    return l;
}

QSqlDatabase PipeRegistry::connection(Connection c)
{
    // With false the connection isn't opened as a side effect, which is why fetch() checks
    // isOpen() itself.
    return QSqlDatabase::database(c == Connection::Local ? LocalConnection : ServerConnection, false);
}

QStringList PipeRegistry::columns(const QString &name) const
{
    QStringList l;
    const PipeDef *p = find(name);
    if (!p)
        return l;
    const QSqlRecord rec = connection(p->connection).record(p->table);
    for (int i = 0; i < rec.count(); ++i)
        l << rec.fieldName(i).toLower();
    return l;
}

bool DatabaseSource::fetch(const QString &pipe, PipeData *out, DbError *error)
{
    const PipeDef *p = PipeRegistry::instance().find(pipe);
    if (!p) {
        if (error)
            *error = DbError::file(QStringLiteral("报表数据管道“%1”不存在").arg(pipe));
        return false;
    }
    QSqlDatabase db = PipeRegistry::connection(p->connection);
    QSqlQuery q(db);
    // The rows are read once from first to last, so the driver needn't keep them for going back.
    q.setForwardOnly(true);
    QString sql = QStringLiteral("SELECT * FROM ") + p->table;
    if (!p->order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + p->order.join(QLatin1Char(','));
    if (!db.isOpen() || !q.exec(sql)) {
        if (error)
            *error = DbError::failure(
                QStringLiteral("报表数据管道“%1”无法读取：%2")
                    .arg(pipe, db.isOpen() ? DbError(q.lastError()).message() : QStringLiteral("数据库未连接")),
                db.isOpen() ? DbError(q.lastError()).details() : QString());
        return false;
    }
    // The output is left alone up to here; a failed query changes nothing in it.
    const QSqlRecord rec = q.record();
    out->columns.clear();
    out->rows.clear();
    for (int i = 0; i < rec.count(); ++i)
        out->columns << rec.fieldName(i).toLower();
    const int n = rec.count();
    while (q.next()) {
        // A row has exactly one value per column, so an index from PipeData::column() fits any row
        // of the pipe.
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = q.value(i);
        out->rows << row;
    }
    return true;
}

bool MemorySource::fetch(const QString &pipe, PipeData *out, DbError *error)
{
    // Names must match in case. PipeData::column() lowers the name it seeks, so columns handed in
    // here have to be lower case already.
    auto it = pipes.constFind(pipe);
    if (it == pipes.constEnd()) {
        if (error)
            *error = DbError::file(QStringLiteral("报表数据管道“%1”不存在").arg(pipe));
        return false;
    }
    *out = *it;
    return true;
}

}
