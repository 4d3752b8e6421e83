#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Every table of both databases, for both engines. Each area of the program keeps its own
// numbered steps; the table schema_version remembers how far each area has got, so an
// older database is brought up to date on connection and a new one gets everything.
namespace Schema {

struct Step {
    QStringList ddl;                                  // %IDENTITY% etc. as in SqlDialect::expand
    std::function<bool(QSqlDatabase &)> seed = {};    // initial rows, same transaction
    // what depends on the engine or on what the server allows, same transaction
    std::function<bool(QSqlDatabase &, QSqlError *error)> apply = {};
};

struct Area {
    QString name;
    std::vector<Step> steps;
};

struct ServerOptions {
    QString adminPassword;   // the administrator's first password
};

std::vector<Area> serverAreas(const ServerOptions &options);
std::vector<Area> localAreas();

// Brings the database up to date; false (with the reason, and the driver's error) when a
// step failed, in which case that step left nothing behind. Desks starting together take
// turns.
bool ensureServer(QSqlDatabase db, const ServerOptions &options, QString *error = nullptr,
                  QSqlError *sqlError = nullptr);
bool ensureLocal(QSqlDatabase db, QString *error = nullptr, QSqlError *sqlError = nullptr);
bool ensure(QSqlDatabase db, const std::vector<Area> &areas, QString *error = nullptr,
            QSqlError *sqlError = nullptr);

// The indexes a list over a filed table needs to fetch, sort and search in SQL: its sort
// columns, the category path and the text index (where the engine allows it).
bool addListIndexes(QSqlDatabase &db, const QString &table, const QStringList &sortColumns, QSqlError *error);
// The text index alone, for a searched table that is not filed in a category tree; what a
// table has already is left as it is. Where the engine cannot have the trigram index,
// searches of three characters or more read the table instead: never a failure.
bool addTextIndex(QSqlDatabase &db, const QString &table, QSqlError *error = nullptr);

// Version reached by an area, 0 when none.
int version(QSqlDatabase db, const QString &area);

// The category tables share one layout; a caption holds at most this many characters.
inline constexpr int CategoryCaptionLength = 100;
inline const QStringList CategoryTables = {QStringLiteral("jf_qyb"), QStringLiteral("jf_qybcl"),
                                           QStringLiteral("jf_qybgxmc"), QStringLiteral("jf_qybwgj")};
}
