#pragma once
#include "core/data/schema.h"
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// The data module: owns the server connection `adoacccon` and the local connection `bdado`.
// Windows run their own statements on these two connections.
class Tdbhouse : public QObject
{
    Q_OBJECT
public:
    explicit Tdbhouse(QObject *parent = nullptr);
    ~Tdbhouse() override;

    static QString serverConnectionName() { return QStringLiteral("adoacccon"); }
    static QString localConnectionName() { return QStringLiteral("bdado"); }
    QSqlDatabase adoacccon() const;
    QSqlDatabase bdado() const;

    // Opens the local database file dat/darerir.mdb; the file must already exist.
    bool openLocal(QString *error = nullptr);
    void closeLocal();

    // Why the server connection did not open.
    struct OpenFailure {
        enum class Kind {
            None,
            Unreachable,   // server, login or password: the login's own message applies
            Settings,      // the connection file is at fault (or names a missing schema)
            File,          // the embedded database file: empty, damaged, cannot be created
            Schema,        // the tables could not be created or brought up to date
            Newer,         // a newer program made the database; left as it is
        };
        Kind kind = Kind::None;
        QString message;   // ours, naming the file and the cause; empty for Unreachable
        QString details;   // the driver's text; never carries a password
    };

    // The schema work of a database that is behind: it makes a connection of its own, so it
    // may run on another thread, and tells its progress as it goes.
    using SchemaWork = std::function<bool(const Schema::Progress &progress)>;
    // Runs that work (a window showing its progress while a thread does it) and gives its result.
    using SchemaRunner = std::function<bool(const SchemaWork &work)>;

    // Builds the server connection from the settings with `host` as the server name and
    // opens it; a new database gets its tables and initial rows. Nothing is created when
    // the connection file is at fault, and an existing empty database file is never taken
    // for a new installation. `error` gets our message, or the driver's text when the
    // server was not reached; lastOpenFailure() has both. A database that is behind is
    // brought up to date through `runner`; without one, here and now.
    bool openServer(const QString &host, QString *error = nullptr, const SchemaRunner &runner = {});
    OpenFailure lastOpenFailure() const { return m_openFailure; }
    // Why the local file did not open, as far as it is more than the file's message.
    OpenFailure lastLocalFailure() const { return m_localFailure; }
    // After a connection that opened: what the operator must still be told about the data
    // (product codes that stand twice); empty when nothing.
    QString openWarning() const { return m_openWarning; }
    // Rebuilds and opens the server connection from the settings; errors are swallowed and
    // the connection stays closed.
    void Reconnect();
    void disconnectServer();
    bool serverConnected() const;

    // A description of the server as the settings address it ("host,port" or the file).
    static QString serverDataSource(const QString &host);

    // A separate connection to the same server for another thread; close and remove it
    // with QSqlDatabase::removeDatabase(name) on that thread.
    QSqlDatabase cloneServer(const QString &name) const;

private:
    void configureServer(QSqlDatabase &db, const QString &host) const;
    bool upgradeOnOwnConnection(const QString &host, const Schema::ServerOptions &options,
                                const Schema::Progress &progress, QString *details, DbError *dbError) const;
    bool openFailed(OpenFailure::Kind kind, const QString &message, const QString &details, QString *error);
    OpenFailure m_openFailure;
    OpenFailure m_localFailure;
    QString m_openWarning;
};

// The program-wide data module, set when it is created.
extern Tdbhouse *dbhouse;
