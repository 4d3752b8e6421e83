/*
 * Builds and tears down the surroundings of one test: a temporary program folder, a connection
 * file, the settings object, the data module and, on PostgreSQL, a schema. The constructor works
 * in dependency order, because the settings read the connection file and opening the server needs
 * both settings and data module. The destructor releases them and drops a schema only if this
 * object created it. Schema work and ending a session go over a separate admin connection, while
 * the static helpers run single statements on whichever connection they are given.
 */
#include "coreenv.h"
#include "core/files/importlayout.h"
#include "core/data/apppaths.h"
#include "core/data/schema.h"
#include "core/data/session.h"
#include "core/data/sqldialect.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QtTest>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// An unset variable gives an empty string, which the callers treat as not given.
QString env(const char *name) { return qEnvironmentVariable(name); }

const QString AdminConn = QStringLiteral("qm_test_pg_admin");

// The connection is registered once under a fixed name and then shared. The handle may come back
// closed when the server is unreachable, so callers that care test isOpen(); asking for it again
// by name makes Qt retry the opening.
QSqlDatabase pgAdmin()
{
    if (QSqlDatabase::contains(AdminConn))
        return QSqlDatabase::database(AdminConn);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), AdminConn);
    db.setHostName(env("TEST_PG_HOST"));
    db.setPort(env("TEST_PG_PORT").toInt());
    db.setDatabaseName(env("TEST_PG_DB"));
    db.setUserName(env("TEST_PG_USER"));
    db.setPassword(env("TEST_PG_PASSWORD"));
    db.open();
    return db;
}
}

// The leading :: is needed: inside the class the plain name means this member, which would call
// itself without end.
QSqlDatabase CoreEnv::pgAdmin() { return ::pgAdmin(); }

bool CoreEnv::permissionsBind()
{
#ifdef Q_OS_UNIX
    // Root passes file permission checks, so a test that expects a refused write cannot count on
    // one there.
    return ::geteuid() != 0;
#else
    return true;
#endif
}

void CoreEnv::reloadSettings()
{
    // On PostgreSQL the host is set only in memory and is not in the connection file, so it is
    // carried over to the new object. The data module and its open connections are left as they
    // are.
    const QString host = settings->server_name;
    settings->IniPath.clear();   // the old object must not write on its way out
    delete settings;
    settings = new TGlobal();
    Global = settings;
    if (wantsPostgres())
        settings->server_name = host;
}

bool CoreEnv::wantsPostgres() { return env("QM_TEST_ENGINE") == QLatin1String("postgresql"); }

bool CoreEnv::postgresRequired() { return env("TEST_PG_REQUIRED") == QLatin1String("1"); }

QString CoreEnv::unavailableReason()
{
    if (!wantsPostgres())
        return {};
    if (env("TEST_PG_HOST").isEmpty())
        return QStringLiteral("no PostgreSQL server given (TEST_PG_HOST)");
    QSqlDatabase db = pgAdmin();
    if (!db.isOpen())
        return QStringLiteral("PostgreSQL server not reachable: ") + db.lastError().text();
    return {};
}

CoreEnv::CoreEnv() : CoreEnv(Options()) {}

namespace {
// The import templates, as the build writes them beside the program: written once a run,
// copied into each program folder.
void copyImportTemplates(const QString &folder)
{
    static QTemporaryDir written;
    // The static initializer runs once per process and its result is kept, so a failed write is
    // not tried again and later environments simply get no templates.
    static const bool ok = [] {
        DbError error;
        if (!ImportLayout::writeTemplates(written.path(), &error))
            qWarning("CoreEnv: %s", qPrintable(error.message()));
        return !error.isError();
    }();
    if (!ok)
        return;
    for (const ImportLayout::Import import : ImportLayout::all())
        QFile::copy(QDir(written.path()).filePath(ImportLayout::templateFile(import)),
                    QDir(folder).filePath(ImportLayout::templateFile(import)));
}
}

CoreEnv::CoreEnv(const Options &options)
{
    // State left by an earlier test is cleared first, and the program folder is set before
    // anything asks AppPaths for a file.
    Session::reset();
    AppPaths::setProgramFolder(m_dir.path());
    AppPaths::setProgramName(QStringLiteral("qmanager"));
    QDir d(m_dir.path());
    for (const char *sub : {"dat", "report", "backup", "操作说明", "导入模板"})
        d.mkpath(QString::fromUtf8(sub));
    copyImportTemplates(d.filePath(ImportLayout::TemplateFolder));

    if (options.createLocalDb) {
        const QString c = QStringLiteral("qm_test_mklocal");
        {
            // The inner block ends the handle's life before removeDatabase(); Qt warns that the
            // connection is still in use if a handle outlives it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), c);
            db.setDatabaseName(AppPaths::localDatabaseFile());
            db.open();
            Schema::ensureLocal(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(c);
    }

    // connection file before the settings object reads it
    QString conn = QStringLiteral("[connection]\r\n");
    if (wantsPostgres()) {
        m_ownSchema = options.pgSchema.isEmpty();
        // "qmt_" plus 16 hex digits makes a 20-character name, under PostgreSQL's 63-byte limit.
        // It starts with a letter and is all lower case, so it needs no quoting in CREATE and DROP
        // SCHEMA.
        pgSchema = m_ownSchema ? QStringLiteral("qmt_") + QUuid::createUuid().toString(QUuid::Id128).left(16)
                               : options.pgSchema;
        if (m_ownSchema)
            CoreEnv::exec(pgAdmin(), QStringLiteral("CREATE SCHEMA ") + pgSchema);
        conn += QStringLiteral("engine=postgresql\r\nport=%1\r\ncatalog=%2\r\nserver_user=%3\r\n"
                               "server_password=%4\r\nschema=%5\r\n")
                    .arg(env("TEST_PG_PORT"), env("TEST_PG_DB"), env("TEST_PG_USER"), env("TEST_PG_PASSWORD"), pgSchema);
    } else {
        conn += QStringLiteral("engine=sqlite\r\n");
    }
    conn += QStringLiteral("admin_password=1\r\n");
    QFile f(path(QStringLiteral("qmanager.conn")));
    f.open(QIODevice::WriteOnly);
    // Access is narrowed to the owner before the first byte is written, since the text can hold
    // the server password.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(conn.toUtf8());
    f.close();

    settings = new TGlobal();
    Global = settings;
    if (wantsPostgres())
        settings->server_name = env("TEST_PG_HOST");
    data = new Tdbhouse();
    if (options.createLocalDb)
        data->openLocal();
    // A failed opening only logs a warning and construction goes on, so the test meets the closed
    // connection at its first query.
    if (options.openServer)
        openServer();
}

CoreEnv::~CoreEnv()
{
    delete data;
    data = nullptr;
    // Global is cleared only if it still points to this object's settings; a pointer set by
    // someone else meanwhile is left alone.
    if (Global == settings)
        Global = nullptr;
    // the test decides what is saved; the destructor must not write into a folder
    // that is about to go
    settings->IniPath.clear();
    delete settings;
    dropPgSchema();
    AppPaths::setProgramFolder(QString());
}

void CoreEnv::dropPgSchema()
{
    // pgSchema stays empty on SQLite, and a schema named in the options belongs to the caller, so
    // both cases leave without dropping anything.
    if (pgSchema.isEmpty() || !m_ownSchema)
        return;
    CoreEnv::exec(pgAdmin(), QStringLiteral("DROP SCHEMA %1 CASCADE").arg(pgSchema));
}

QString CoreEnv::folder() const { return AppPaths::programFolder(); }

QString CoreEnv::path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

QSqlDatabase CoreEnv::server() const { return data->adoacccon(); }

QSqlDatabase CoreEnv::local() const { return data->bdado(); }

bool CoreEnv::openServer()
{
    QString error;
    const bool ok = data->openServer(settings->server_name, &error);
    if (!ok)
        qWarning() << "server did not open:" << error;
    return ok;
}

void CoreEnv::dropServerSession()
{
    // The process id must be asked over the connection that is to die, and the termination sent
    // over the admin one. The data module is not told, so it finds the loss by itself.
    const QVariant pid = scalar(server(), QStringLiteral("SELECT pg_backend_pid()"));
    QVERIFY(pid.isValid());
    QVERIFY(scalar(pgAdmin(), QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool());
}

// Installs a trigger that compares one column with one value: column ygxm and value x give
// NEW.ygxm = 'x'. Other rows, including those with NULL in the column, pass. The names are fixed,
// so a second call in the same schema or database file fails and returns false.
bool CoreEnv::refuseInserts(QSqlDatabase db, const QString &table, const QString &column, const QString &value)
{
    const QString test = QStringLiteral("NEW.%1 = '%2'").arg(column, value);   // fixture text, no quotes in it
    if (SqlDialect::isPostgres(db))
        return exec(db, QStringLiteral("CREATE FUNCTION refuse_bad() RETURNS trigger AS $$ BEGIN IF %1 THEN "
                                       "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                            .arg(test))
               && exec(db, QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON %1 FOR EACH ROW EXECUTE "
                                          "FUNCTION refuse_bad()")
                               .arg(table));
    return exec(db, QStringLiteral("CREATE TRIGGER refuse_bad BEFORE INSERT ON %1 WHEN %2 "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                        .arg(table, test));
}

bool CoreEnv::exec(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(sql);   // DDL cannot be prepared on PostgreSQL
    } else {
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        qWarning() << "statement failed:" << sql << q.lastError().text();
        return false;
    }
    return true;
}

QStringList CoreEnv::column(QSqlDatabase db, const QString &sql, const QVariantMap &values, const QString &field)
{
    QSqlQuery q(db);
    q.prepare(sql);
    // Keys are bound exactly as given, so they must carry the colon used in the statement.
    for (auto it = values.begin(); it != values.end(); ++it)
        q.bindValue(it.key(), it.value());
    QStringList out;
    if (!q.exec()) {
        qWarning() << "column failed:" << sql << q.lastError().text();
        return out;
    }
    while (q.next())
        out << q.value(field).toString();
    return out;
}

QVariant CoreEnv::scalar(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    // A select without rows counts as a failure here: it warns and returns an invalid QVariant,
    // which callers can test with isValid().
    if (!q.exec() || !q.next()) {
        qWarning() << "scalar failed:" << sql << q.lastError().text();
        return {};
    }
    return q.value(0);
}

QSqlRecord CoreEnv::record(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    // Unlike scalar(), this is silent when nothing is found, so it suits checks that a row is
    // absent.
    if (q.exec() && q.next())
        return q.record();
    return {};
}

bool CoreEnv::setReadOnly(QSqlDatabase db, bool on)
{
    // Both settings belong to the session, so other connections can still write. On PostgreSQL the
    // default applies to transactions begun afterwards; one already open keeps its mode.
    if (SqlDialect::isPostgres(db))
        return exec(db, on ? QStringLiteral("SET default_transaction_read_only = on")
                           : QStringLiteral("SET default_transaction_read_only = off"));
    return exec(db, on ? QStringLiteral("PRAGMA query_only = ON") : QStringLiteral("PRAGMA query_only = OFF"));
}
