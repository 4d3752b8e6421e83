/*
 * Manages two named Qt connections: the server database, which is PostgreSQL or an SQLite file
 * depending on Global->db_engine, and a local SQLite file. No connection is kept as a member; the
 * methods look it up by name in Qt's registry. openServer closes the old connection, chooses the
 * driver, configures, opens and then has Schema::ensureServer prepare the tables. The settings in
 * Global must therefore be loaded before it is called.
 */
#include "core/tdbhouse.h"
#include "core/apppaths.h"
#include "core/rounding.h"
#include "core/schema.h"
#include "core/tglobal.h"
#include <QFileInfo>
#include <QSqlError>
#include <QRegularExpression>
#include <QSqlQuery>

// Points to the instance constructed last; the destructor clears it only if it still points to the
// object being destroyed.
Tdbhouse *dbhouse = nullptr;

namespace {
// A missing Global or any other engine name means SQLite. A true answer also proves that Global is
// set, which configureServer relies on when it reads the PostgreSQL settings.
bool isPostgresEngine()
{
    return Global && Global->db_engine.trimmed().compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}
}

Tdbhouse::Tdbhouse(QObject *parent) : QObject(parent)
{
    dbhouse = this;
}

Tdbhouse::~Tdbhouse()
{
    // Both connections are closed before their names are removed from Qt's registry.
    disconnectServer();
    closeLocal();
    QSqlDatabase::removeDatabase(serverConnectionName());
    QSqlDatabase::removeDatabase(localConnectionName());
    if (dbhouse == this)
        dbhouse = nullptr;
}

// The false argument keeps Qt from opening a closed connection as a side effect of the lookup.
QSqlDatabase Tdbhouse::adoacccon() const { return QSqlDatabase::database(serverConnectionName(), false); }

QSqlDatabase Tdbhouse::bdado() const { return QSqlDatabase::database(localConnectionName(), false); }

bool Tdbhouse::openLocal(QString *error)
{
    closeLocal();
    const QString file = AppPaths::localDatabaseFile();
    const QFileInfo fi(file);
    // SQLite would create an empty database for a missing file, so the file is checked before
    // opening.
    if (!fi.exists() || !fi.isFile() || !fi.isReadable()) {
        if (error)
            *error = QStringLiteral("missing: ") + file;
        return false;
    }
    // A registered connection is reused, since adding the same name again would replace it under
    // any copies still held.
    QSqlDatabase db = QSqlDatabase::contains(localConnectionName())
                          ? QSqlDatabase::database(localConnectionName(), false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), localConnectionName());
    db.setDatabaseName(file);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    // an unreadable or foreign file fails here rather than at the first print
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !Schema::ensureLocal(db, error)) {
        // The probe's error is used only when the text is still empty, so a message from
        // ensureLocal is not overwritten.
        if (error && error->isEmpty())
            *error = probe.lastError().text();
        db.close();
        return false;
    }
    return true;
}

void Tdbhouse::closeLocal()
{
    if (QSqlDatabase::contains(localConnectionName()))
        QSqlDatabase::database(localConnectionName(), false).close();
}

// For PostgreSQL this gives host and port, such as "desk1,5432". For SQLite the host plays no part
// and the result is the path of the catalog's .db file under dat/.
QString Tdbhouse::serverDataSource(const QString &host)
{
    if (isPostgresEngine())
        return host + QLatin1Char(',') + (Global ? Global->server_port : QStringLiteral("8829"));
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
        QString options = QStringLiteral("connect_timeout=5");
        const QString schema = Global->server_schema.trimmed();
        // only a plain identifier may go into the options string
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        // Qt splits the options at semicolons. A schema "sales" gives
        // "connect_timeout=5;options=-csearch_path=sales"; a name with a blank or semicolon is
        // left out, and the server's default search path applies.
        if (!schema.isEmpty() && ident.match(schema).hasMatch())
            options += QStringLiteral(";options=-csearch_path=") + schema;
        db.setConnectOptions(options);
    } else {
        db.setDatabaseName(serverDataSource(host));
    }
}

bool Tdbhouse::openServer(const QString &host, QString *error)
{
    disconnectServer();
    const QString driver = isPostgresEngine() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    // The driver of a registered connection cannot be changed, so after a switch of engine the old
    // entry is removed and a new one added.
    if (QSqlDatabase::contains(serverConnectionName())
        && QSqlDatabase::database(serverConnectionName(), false).driverName() != driver)
        QSqlDatabase::removeDatabase(serverConnectionName());
    QSqlDatabase db = QSqlDatabase::contains(serverConnectionName())
                          ? QSqlDatabase::database(serverConnectionName(), false)
                          : QSqlDatabase::addDatabase(driver, serverConnectionName());
    configureServer(db, host);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    if (!isPostgresEngine()) {
        QSqlQuery pragma(db);
        // The setting belongs to the connection, not the file, so it is made after every open.
        // SQLite then waits up to 5000 ms for a lock before giving up.
        pragma.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    }
    Schema::ServerOptions options;
    options.adminPassword = Global ? Global->admin_password : QStringLiteral("1");
    QString schemaError;
    if (!Schema::ensureServer(db, options, &schemaError)) {
        if (error)
            *error = schemaError;
        // Closing here keeps serverConnected from answering true for a database whose schema could
        // not be prepared.
        db.close();
        return false;
    }
    return true;
}

// The error text is dropped; a caller learns the outcome from serverConnected.
void Tdbhouse::Reconnect()
{
    QString ignored;
    openServer(Global ? Global->server_name : QStringLiteral("127.0.0.1"), &ignored);
}

void Tdbhouse::disconnectServer()
{
    if (QSqlDatabase::contains(serverConnectionName()))
        QSqlDatabase::database(serverConnectionName(), false).close();
}

bool Tdbhouse::serverConnected() const { return adoacccon().isOpen(); }

// The clone has the same settings under its own name but is not open yet; the caller opens it.
QSqlDatabase Tdbhouse::cloneServer(const QString &name) const
{
    QSqlDatabase db = QSqlDatabase::cloneDatabase(serverConnectionName(), name);
    return db;
}

// For example, 2.5 times 1.2345 is 3.08625, which becomes 3.086.
double CostLineAmount(double dj, double sl) { return RoundDecimals(dj * sl, 3); }
