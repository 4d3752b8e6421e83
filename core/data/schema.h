#pragma once
#include "core/data/dberror.h"
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Every table of both databases, for both engines. Each area of the program keeps its own
// numbered steps; the table schema_version remembers how far each area has got, so an
// older database is brought up to date on connection and a new one gets everything.
namespace Schema {

// How far a long step has got: what it does, in the operator's words, and rows done of total
// (total 0 while unknown). Called often; the receiver decides how often to repaint.
using Progress = std::function<void(const QString &what, qint64 done, qint64 total)>;

struct Step {
    QStringList ddl;                                 // %IDENTITY% etc. as in SqlDialect::expand
    std::function<bool(QSqlDatabase &)> seed = {};   // initial rows, same transaction
    // what depends on the engine or on what the server allows, same transaction
    std::function<bool(QSqlDatabase &, DbError *error)> apply = {};
    // Work too long for one transaction (rebuilding an index of a long table): runs before the
    // step's own transaction, commits in batches of its own, each leaving the database
    // consistent, and goes on from where an interrupted run stopped. The version is recorded
    // only after it, ddl and apply have all succeeded.
    std::function<bool(QSqlDatabase &, DbError *error, const Progress &progress)> batched = {};
    // What an earlier release ran instead of `ddl` for this same step, when the step was once
    // changed in place: a database made then has that layout at this version and after, and a
    // restore takes it. Never set for a new change, which is a new step.
    QStringList shippedAs = {};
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

// Brings the database up to date; false (with the reason, and the error with the driver's)
// when a step failed, in which case that step left nothing behind. Desks starting together take
// turns.
bool ensureServer(QSqlDatabase db, const ServerOptions &options, QString *error = nullptr, DbError *dbError = nullptr,
                  const Progress &progress = {});
bool ensureLocal(QSqlDatabase db, QString *error = nullptr, DbError *dbError = nullptr);
// `progress` hears each step as it starts (what, steps done, steps to run) and what a batched
// step reports. On SQLite the steps sort in temporary files with a bounded cache, and each
// gives its memory back when it ends.
bool ensure(QSqlDatabase db, const std::vector<Area> &areas, QString *error = nullptr, DbError *dbError = nullptr,
            const Progress &progress = {});
// The steps ensure would run; -1 when the version table cannot be read.
int pendingSteps(QSqlDatabase db, const std::vector<Area> &areas);

// The indexes a list over a filed table needs to fetch, sort and search in SQL: its sort
// columns, the category path and the text index (where the engine allows it).
bool addListIndexes(QSqlDatabase &db, const QString &table, const QStringList &sortColumns, DbError *error);
// The text index alone, for a searched table that is not filed in a category tree; what a
// table has already is left as it is. Where the engine cannot have the trigram index,
// searches of three characters or more read the table instead: never a failure.
bool addTextIndex(QSqlDatabase &db, const QString &table, DbError *error = nullptr);

// Product codes (g_cpxxb.cpbh) are unique through this index. A database upgraded while it
// held a code twice keeps its rows, unchanged, and goes without the index until they differ.
inline const QString ProductCodeIndex = QStringLiteral("g_cpxxb_cpbh_key");
// Inside a write transaction: the index when no code stands twice; otherwise the codes that
// do, in *twice, and no index. False (with the error) when a statement failed.
bool uniqueProductCodes(QSqlDatabase &db, QStringList *twice, DbError *error = nullptr);
// At a connection: the codes that still keep the index away, for the operator to be told;
// once there are none the index is added here. Empty when the index is in place.
QStringList duplicateProductCodes(QSqlDatabase db, DbError *error = nullptr);

// Version reached by an area, 0 when none.
int version(QSqlDatabase db, const QString &area);
// The version of every area the database records (none without a version table); false when
// the table cannot be read or holds what no program writes.
bool versions(QSqlDatabase db, QMap<QString, int> *out);
// A database that a newer program made: one of its areas stands past this program's steps,
// or is one this program does not know. Empty when the program may use (and upgrade) it;
// otherwise our words naming the area with both versions. Reads only.
QString newerThanProgram(QSqlDatabase db, const std::vector<Area> &areas);

// An SQLite database's layout: one line per table, index, trigger and view with its
// statement, sorted.
QStringList sqliteLayout(QSqlDatabase db);
// The layout the steps of `areas` give a new SQLite database at the versions given (an area
// left out: none of its steps); empty, with the reason, when they cannot be built.
QStringList sqliteLayoutAt(const std::vector<Area> &areas, const QMap<QString, int> &versions, QString *error = nullptr);
// Every layout a release of the program made at those versions: the one of sqliteLayoutAt
// first, then those of steps that an earlier release ran otherwise (Step::shippedAs).
QList<QStringList> sqliteLayoutsAt(const std::vector<Area> &areas, const QMap<QString, int> &versions,
                                   QString *error = nullptr);

// The category tables share one layout; a caption holds at most this many characters.
inline constexpr int CategoryCaptionLength = 100;
inline const QStringList CategoryTables = {QStringLiteral("jf_qyb"), QStringLiteral("jf_qybcl"),
                                           QStringLiteral("jf_qybgxmc"), QStringLiteral("jf_qybwgj")};
}
