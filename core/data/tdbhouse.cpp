/*
 * Opens, checks, upgrades and closes two databases: the server one, which is PostgreSQL or an
 * SQLite file depending on Global, and a local SQLite file. openServer works in stages, from
 * settings and file checks through opening and version checks to the schema upgrade; a stage that
 * fails goes through openFailed, which records the cause and closes the connection. Both
 * connections sit in Qt's registry under fixed names, and the accessors look them up there at each
 * call. A new SQLite server file is built aside first and then opened like an existing one.
 */
#include "core/data/tdbhouse.h"
#include "core/data/apppaths.h"
#include "core/data/schema.h"
#include "core/data/tglobal.h"
#include "core/data/dberror.h"
#include "core/data/sqldialect.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>

// Set by the constructor and cleared by the destructor, so it is null before the first object
// exists; a later object takes it over from an earlier one.
Tdbhouse *dbhouse = nullptr;

namespace {
// Without a Global object the answer is SQLite, so code behind a true result may use Global
// without testing it.
bool isPostgresEngine() { return Global && Global->isPostgres(); }

QString native(const QString &path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

// An embedded database file that must not be opened: empty (a new installation is only a
// missing file), or missing where it cannot be created.
QString sqliteFileProblem(const QString &file)
{
    // Returns an empty string when the file may be opened or created, otherwise the message to
    // show. The size test matters because SQLite accepts a file of 0 bytes as a new database, and
    // a file cut to nothing would be silently filled with fresh tables.
    const QFileInfo fi(file);
    if (fi.exists()) {
        if (!fi.isFile())
            return QStringLiteral("数据库文件 %1 无法使用：那里是一个同名的文件夹。程序将退出。").arg(native(file));
        if (fi.size() == 0)
            return QStringLiteral("数据库文件 %1 是空的（0 字节），不是新安装，程序不会把它当作新数据库重建。"
                                  "请从备份恢复这个文件；确实要从头开始时，先删除它。程序将退出。")
                .arg(native(file));
        return {};
    }
    const QFileInfo folder(fi.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("数据库文件 %1 无法建立：文件夹 %2 不存在。程序将退出。")
            .arg(native(file), native(folder.absoluteFilePath()));
    if (!folder.isWritable())
        return QStringLiteral("数据库文件 %1 无法建立：文件夹 %2 是只读的。程序将退出。")
            .arg(native(file), native(folder.absoluteFilePath()));
    return {};
}

// A new embedded database file, built complete under a name of its own and only then put in
// place: a desk starting at the same moment never finds it half-made (nor empty), and a
// desk that was quicker keeps its file.
bool createSqliteFile(const QString &file, const Schema::ServerOptions &options, DbError *dbError, QString *details)
{
    // The process id keeps two programs on one machine from building in the same temporary file.
    // It stays in the target's folder, so the rename does not have to move data between disks.
    const QString temp = file + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
    const QString connection = QStringLiteral("qm_new_server_file");
    bool built = false;
    {
        // The inner block destroys the QSqlDatabase handle before removeDatabase below; Qt warns
        // that a connection is still in use if a handle is alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(temp);
        if (db.open()) {
            // Done before the schema is written, so the verifiers are never in the file while its
            // access is still wider.
            AppPaths::restrictToOwner(temp);   // it will hold the password verifiers
            built = Schema::ensureServer(db, options, details, dbError);
            db.close();
        } else {
            *dbError = DbError(db.lastError());
            *details = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // the rename never replaces a file that another desk put there first
    if (built && QFile::rename(temp, file))
        return true;
    // Reached when the build failed or the name was already taken. In the second case the finished
    // copy is dropped and the result is still true, since the other desk's file can be opened; a
    // rename that failed with no file in place gives false.
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
    return built && QFileInfo::exists(file);
}

// Our words for a database that a newer program made; `what` names the file or the server.
QString newerMessage(const QString &what, const QString &versions)
{
    return QStringLiteral("数据库 %1 是较新版本的程序建立的（%2），本程序不能使用它，也没有改动它。"
                          "请使用新版本的程序。程序将退出。")
        .arg(what, versions);
}

// What the operator is told while product codes stand twice (the upgrade left them as they were).
QString productCodeWarning(const QStringList &codes)
{
    if (codes.isEmpty())
        return {};
    // At most 20 codes are listed, but the number behind them is the full count: 23 codes show the
    // first 20 and then 23 as the total.
    QString named = codes.mid(0, 20).join(QStringLiteral("、"));
    if (codes.size() > 20)
        named += QStringLiteral("等共 %1 个").arg(codes.size());
    return QStringLiteral("数据库中有多个产品使用同一个产品编号：%1。零件、图纸和外购件按产品编号归属，"
                          "请管理员把这些编号改为互不相同；程序没有改动这些产品。")
        .arg(named);
}

// Our words for a database file that opened but cannot be used.
QString sqliteFileMessage(const QString &file, const DbError &error)
{
    // Busy is the one kind whose text asks the user to start again later and does not announce
    // that the program will exit.
    switch (error.kind()) {
    case DbError::Kind::Damaged:
        return QStringLiteral("数据库文件 %1 已损坏或不是本程序的数据库文件，无法使用。请从备份恢复。程序将退出。")
            .arg(native(file));
    case DbError::Kind::ReadOnly:
        return QStringLiteral("数据库文件 %1 是只读的（或所在文件夹只读），无法建立或升级数据库表。程序将退出。")
            .arg(native(file));
    case DbError::Kind::Busy:
        return QStringLiteral("数据库文件 %1 正被另一个程序占用，请稍后再启动。").arg(native(file));
    default:
        return QStringLiteral("数据库文件 %1 无法打开。程序将退出。").arg(native(file));
    }
}
}

Tdbhouse::Tdbhouse(QObject *parent) : QObject(parent) { dbhouse = this; }

Tdbhouse::~Tdbhouse()
{
    // The connections are closed before they are removed from the registry, and the server's must
    // still be registered here, because disconnectServer refreshes its statistics before closing
    // it.
    disconnectServer();
    closeLocal();
    QSqlDatabase::removeDatabase(serverConnectionName());
    QSqlDatabase::removeDatabase(localConnectionName());
    // A newer object may have taken over the pointer, and it must not be cleared for that one.
    if (dbhouse == this)
        dbhouse = nullptr;
}

// The false argument stops Qt from opening a closed connection during the lookup, so asking for
// the handle never connects behind openServer's checks.
QSqlDatabase Tdbhouse::adoacccon() const { return QSqlDatabase::database(serverConnectionName(), false); }

QSqlDatabase Tdbhouse::bdado() const { return QSqlDatabase::database(localConnectionName(), false); }

// Fills m_localFailure only for a database made by a newer program; other failures are told
// through *error and the false result alone.
bool Tdbhouse::openLocal(QString *error)
{
    closeLocal();
    m_localFailure = {};
    const QString file = AppPaths::localDatabaseFile();
    const QFileInfo fi(file);
    // SQLite would create a missing file on opening, so a wrong path has to be caught before that.
    if (!fi.exists() || !fi.isFile() || !fi.isReadable()) {
        if (error)
            *error = QStringLiteral("本地数据库文件 %1 %2。")
                         .arg(native(file), !fi.exists()   ? QStringLiteral("不存在")
                                            : !fi.isFile() ? QStringLiteral("是一个文件夹")
                                                           : QStringLiteral("无法读取"));
        return false;
    }
    // The registered connection is used again when there is one, because adding the same name anew
    // would invalidate the handles other code holds.
    QSqlDatabase db = QSqlDatabase::contains(localConnectionName())
                          ? QSqlDatabase::database(localConnectionName(), false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), localConnectionName());
    db.setDatabaseName(file);
    SqlDialect::setSqliteBusyTimeout(db);
    if (!db.open()) {
        if (error)
            *error = sqliteFileMessage(file, db.lastError()) + QLatin1Char('\n') + db.lastError().text();
        return false;
    }
    // an unreadable or foreign file fails here rather than at the first print
    QSqlQuery probe(db);
    // The checks run in a fixed order: the file can be read, it is not from a newer program, then
    // its tables are created or upgraded. The version test has to precede ensureLocal, which would
    // otherwise alter a newer file.
    DbError failure;
    QString schemaError;
    QString newer;
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        failure = DbError(probe.lastError());
    else if (!(newer = Schema::newerThanProgram(db, Schema::localAreas())).isEmpty()) {
        m_localFailure = {OpenFailure::Kind::Newer, newerMessage(native(file), newer), QString()};
        if (error)
            *error = m_localFailure.message;
        probe.finish();
        db.close();
        return false;
    } else if (!Schema::ensureLocal(db, &schemaError, &failure) && !failure.isError())
        failure = DbError(QSqlError(schemaError, QString(), QSqlError::UnknownError));
    // Both the failed probe and the failed schema step arrive here. A schema failure without a
    // driver error was wrapped as an UnknownError just above, so its text still reaches the
    // caller.
    if (failure.isError()) {
        if (error)
            *error = sqliteFileMessage(file, failure) + QLatin1Char('\n') + failure.driverError().text();
        probe.finish();
        db.close();
        return false;
    }
    // SQLite cannot switch to write-ahead logging while another statement on the connection is
    // reading, so the probe ends first.
    probe.finish();
    SqlDialect::useWriteAheadLog(db);
    SqlDialect::keepTemporariesInMemory(db);
    return true;
}

void Tdbhouse::closeLocal()
{
    if (QSqlDatabase::contains(localConnectionName()))
        QSqlDatabase::database(localConnectionName(), false).close();
}

QString Tdbhouse::serverDataSource(const QString &host)
{
    if (isPostgresEngine())
        return host + QLatin1Char(',') + (Global ? Global->server_port : QStringLiteral("8829"));
    // On SQLite the host plays no part; the catalog name picks the file, so "wexogydb" means
    // dat/wexogydb.db under the path that AppPaths gives.
    return AppPaths::inPrograms(QStringLiteral("dat/")) + (Global ? Global->server_catalog : QStringLiteral("wexogydb"))
           + QStringLiteral(".db");
}

void Tdbhouse::configureServer(QSqlDatabase &db, const QString &host) const
{
    if (isPostgresEngine()) {
        db.setHostName(host.trimmed());
        db.setPort(Global->server_port.toInt());
        db.setDatabaseName(Global->server_catalog);
        db.setUserName(Global->server_user);
        db.setPassword(Global->server_password);
        // The timeout is in seconds and keeps an unreachable host from holding up the start for
        // long. A schema named abc makes the whole string
        // "connect_timeout=5;options=-csearch_path=abc", so table names without a schema are
        // looked up in abc for the whole session.
        QString options = QStringLiteral("connect_timeout=5");
        const QString schema = Global->server_schema.trimmed();
        // only a plain identifier may go into the options string (the settings refuse others)
        if (!schema.isEmpty() && TGlobal::isPlainIdentifier(schema))
            options += QStringLiteral(";options=-csearch_path=") + schema;
        db.setConnectOptions(options);
    } else {
        db.setDatabaseName(serverDataSource(host));
        SqlDialect::setSqliteBusyTimeout(db);
    }
}

// Returns false so that a caller can leave with one statement. An empty message means there is
// only the driver's text, which then goes to *error; m_openFailure keeps the two apart. The
// connection is closed but stays registered for the next attempt.
bool Tdbhouse::openFailed(OpenFailure::Kind kind, const QString &message, const QString &details, QString *error)
{
    m_openFailure = {kind, message, details};
    if (error)
        *error = message.isEmpty() ? details : message;
    if (QSqlDatabase::contains(serverConnectionName()))
        QSqlDatabase::database(serverConnectionName(), false).close();
    return false;
}

// Qt allows a connection to be used only in the thread that created it, so this one is added, used
// and removed within the call, and a runner can make that call from a worker thread. The result
// and both error outputs are filled before it returns.
bool Tdbhouse::upgradeOnOwnConnection(const QString &host, const Schema::ServerOptions &options,
                                      const Schema::Progress &progress, QString *details, DbError *dbError) const
{
    const QString name = QStringLiteral("qm_schema_upgrade");
    bool ok = false;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(isPostgresEngine() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
        configureServer(db, host);
        if (db.open()) {
            ok = Schema::ensureServer(db, options, details, dbError, progress);
            db.close();
        } else {
            *dbError = DbError(db.lastError());
            *details = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool Tdbhouse::openServer(const QString &host, QString *error, const SchemaRunner &runner)
{
    using Kind = OpenFailure::Kind;
    disconnectServer();
    m_openFailure = {};
    m_openWarning.clear();
    // A fault in the settings ends the attempt before a file is created or a server contacted.
    if (Global && !Global->ConnectionProblem.isEmpty())
        return openFailed(Kind::Settings, Global->ConnectionProblem, QString(), error);
    const bool pg = isPostgresEngine();
    const QString file = pg ? QString() : serverDataSource(host);
    Schema::ServerOptions options;
    options.adminPassword = Global ? Global->admin_password : QStringLiteral("1");
    if (!pg) {
        // These checks come before open() because SQLite would itself create a missing file,
        // leaving an empty one behind if the schema step then failed.
        const QString problem = sqliteFileProblem(file);
        if (!problem.isEmpty())
            return openFailed(Kind::File, problem, QString(), error);
        if (!QFileInfo::exists(file)) {
            // a new installation
            DbError dbError;
            QString details;
            if (!createSqliteFile(file, options, &dbError, &details))
                return openFailed(Kind::File, sqliteFileMessage(file, dbError), details, error);
        }
    }
    const QString driver = pg ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    // The driver of a registered connection cannot be changed, so after a switch of engine the old
    // entry is removed and added again below. This must stay ahead of the local db handle, which
    // would otherwise still refer to the removed connection.
    if (QSqlDatabase::contains(serverConnectionName())
        && QSqlDatabase::database(serverConnectionName(), false).driverName() != driver)
        QSqlDatabase::removeDatabase(serverConnectionName());
    QSqlDatabase db = QSqlDatabase::contains(serverConnectionName())
                          ? QSqlDatabase::database(serverConnectionName(), false)
                          : QSqlDatabase::addDatabase(driver, serverConnectionName());
    configureServer(db, host);
    if (!db.open()) {
        // The empty message makes openFailed hand the driver's own text to the caller.
        if (pg)
            return openFailed(Kind::Unreachable, QString(), db.lastError().text(), error);
        return openFailed(Kind::File, sqliteFileMessage(file, db.lastError()), db.lastError().text(), error);
    }
    if (!pg) {
        // it holds the password verifiers
        AppPaths::restrictToOwner(file);
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return openFailed(Kind::File, sqliteFileMessage(file, probe.lastError()), probe.lastError().text(), error);
        probe.finish();
        // Must come before useWriteAheadLog, which changes the file: the message for a newer
        // database says that it was left untouched.
        const QString newer = Schema::newerThanProgram(db, Schema::serverAreas(options));
        if (!newer.isEmpty())
            return openFailed(Kind::Newer, newerMessage(native(file), newer), QString(), error);
        SqlDialect::useWriteAheadLog(db);
        SqlDialect::keepTemporariesInMemory(db);
        // With write-ahead logging these two files appear beside the database, and the log holds
        // copies of written pages, so they get the same restriction as the main file.
        for (const char *suffix : {"-wal", "-shm"})
            AppPaths::restrictToOwner(file + QLatin1String(suffix));
    } else if (Global && !Global->server_schema.isEmpty()) {
        // a schema that is not there would leave every table nowhere
        QSqlQuery q(db);
        // PostgreSQL accepts a search_path that names a missing schema without complaint;
        // current_schema() then returns NULL, which is how the mistake is noticed here.
        if (!q.exec(QStringLiteral("SELECT current_schema()")) || !q.next())
            return openFailed(Kind::Unreachable, QString(), q.lastError().text(), error);
        if (q.value(0).isNull())
            return openFailed(Kind::Settings,
                              QStringLiteral("连接设置文件 %1 中的 schema=%2 在数据库服务器上不存在（或没有使用权限）。"
                                             "程序将退出。")
                                  .arg(native(Global->ConnectionPath), Global->server_schema),
                              QString(), error);
    }
    // Follows the schema test, so the version is read from the schema that the settings name.
    if (pg) {
        const QString newer = Schema::newerThanProgram(db, Schema::serverAreas(options));
        if (!newer.isEmpty())
            return openFailed(Kind::Newer,
                              newerMessage(Global ? Global->server_catalog + QLatin1Char('@') + host.trimmed() : host, newer),
                              QString(), error);
    }
    QString schemaError;
    DbError dbError;
    // a long upgrade runs on a connection of its own, so that a window can show how far it
    // has got; what is left afterwards (nothing, or what another desk did) is checked here
    const bool behind = runner && Schema::pendingSteps(db, Schema::serverAreas(options)) != 0;
    // Without a runner, or with no steps pending, behind is false and ensureServer does all the
    // work on this connection. Otherwise the runner is handed the upgrade as a job, and
    // ensureServer runs afterwards only if it returned true. The job writes to schemaError and
    // dbError by reference, so the runner must not return before the job has ended.
    const bool upgraded = (!behind || runner([&](const Schema::Progress &progress) {
                              return upgradeOnOwnConnection(host, options, progress, &schemaError, &dbError);
                          }))
                          && Schema::ensureServer(db, options, &schemaError, &dbError);
    if (!upgraded) {
        if (!pg)
            return openFailed(Kind::File, sqliteFileMessage(file, dbError), schemaError, error);
        return openFailed(
            Kind::Schema,
            QStringLiteral("数据库表无法建立或升级：%1").arg(dbError.isError() ? dbError.message() : schemaError),
            schemaError, error);
    }
    // Duplicate codes only leave a warning; the opening still succeeds. Both this and the
    // statistics need the tables that ensureServer has just secured.
    m_openWarning = productCodeWarning(Schema::duplicateProductCodes(db));
    SqlDialect::gatherStatisticsIfMissing(db);
    return true;
}

void Tdbhouse::Reconnect()
{
    // The text is dropped, but openServer also records a failure in m_openFailure, and
    // serverConnected tells whether it worked.
    QString ignored;
    openServer(Global ? Global->server_name : QStringLiteral("127.0.0.1"), &ignored);
}

void Tdbhouse::disconnectServer()
{
    if (QSqlDatabase::contains(serverConnectionName())) {
        QSqlDatabase db = QSqlDatabase::database(serverConnectionName(), false);
        // Has to come before close, since it does nothing on a closed connection; that also makes
        // a second disconnect harmless.
        SqlDialect::refreshStatistics(db);
        db.close();
    }
}

// Reports the state the driver holds; no query is sent to the server.
bool Tdbhouse::serverConnected() const { return adoacccon().isOpen(); }

QSqlDatabase Tdbhouse::cloneServer(const QString &name) const
{
    QSqlDatabase db = QSqlDatabase::cloneDatabase(serverConnectionName(), name);
    return db;
}
