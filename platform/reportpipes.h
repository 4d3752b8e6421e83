#pragma once
#include "core/data/dberror.h"
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The named data pipes report templates read. Tables, links and orders live here in code,
// so a template names a pipe and its fields and never carries a statement.
namespace Report {

enum class Connection { Local, Server };

struct PipeDef {
    QString name;
    QString table;
    Connection connection = Connection::Local;
    QString master;   // the pipe this one is the detail of
    QString link;     // field shared with the master
    QStringList order;
};

class PipeRegistry
{
public:
    static PipeRegistry &instance();
    void add(const PipeDef &def);   // replaces a pipe of the same name
    const PipeDef *find(const QString &name) const;
    QStringList names() const;
    // Column names of the pipe's table as the database reports them (lower case).
    QStringList columns(const QString &name) const;
    static QSqlDatabase connection(Connection c);

private:
    PipeRegistry();
    QList<PipeDef> m_pipes;
};

// The rows of one pipe, read once per prepare.
struct PipeData {
    QStringList columns;   // lower case
    QList<QVector<QVariant>> rows;
    int column(const QString &name) const { return columns.indexOf(name.toLower()); }
};

// Where prepare gets its rows: the database by default; tests and benchmarks may hand
// rows in directly.
class DataSource
{
public:
    virtual ~DataSource() = default;
    virtual bool fetch(const QString &pipe, PipeData *out, DbError *error) = 0;
    virtual QStringList columns(const QString &pipe) = 0;   // for the designer's field list
};

class DatabaseSource : public DataSource
{
public:
    bool fetch(const QString &pipe, PipeData *out, DbError *error) override;
    QStringList columns(const QString &pipe) override { return PipeRegistry::instance().columns(pipe); }
};

class MemorySource : public DataSource
{
public:
    QHash<QString, PipeData> pipes;
    bool fetch(const QString &pipe, PipeData *out, DbError *error) override;
    QStringList columns(const QString &pipe) override { return pipes.value(pipe).columns; }
};

}
