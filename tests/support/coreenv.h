#pragma once
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QTemporaryDir>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class TGlobal;
class Tdbhouse;

// A fresh program folder with its settings, local database file and server database for
// one test: SQLite, or a schema of its own on the PostgreSQL server the test run provides
// (QM_TEST_ENGINE=postgresql, TEST_PG_*). Widget-free, for the tests of the core; TestEnv
// (testenv.h) adds the responder that answers the windows' dialogs.
class CoreEnv
{
public:
    struct Options {
        bool createLocalDb = true;
        bool openServer = true;
        bool installResponder = true;   // TestEnv's
        QString pgSchema;               // PostgreSQL: this schema as it stands, kept afterwards; empty: a fresh one
    };
    CoreEnv();
    explicit CoreEnv(const Options &options);
    ~CoreEnv();

    static bool wantsPostgres();
    // Empty when the engine asked for is usable; otherwise why not.
    static QString unavailableReason();
    static bool postgresRequired();
    // A connection of the test run's own to the PostgreSQL server (outside any test schema).
    static QSqlDatabase pgAdmin();
    // Reads the settings and the connection file again, as a program starting now would.
    void reloadSettings();
    // The user can be stopped by file permissions (root is not).
    static bool permissionsBind();

    QString folder() const;   // program folder, with trailing '/'
    QString path(const QString &relative) const;
    QSqlDatabase server() const;
    QSqlDatabase local() const;
    bool openServer();
    // Ends the server's session under the data module's connection, as a server restart or
    // an idle timeout would (PostgreSQL).
    void dropServerSession();

    // Single statements for fixtures and checks; positional '?' values.
    static bool exec(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
    static QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
    // The first row of a select; empty when there is none.
    static QSqlRecord record(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
    // One field of every row of a select with named (":x") values, as text.
    static QStringList column(QSqlDatabase db, const QString &sql, const QVariantMap &values, const QString &field);
    // Makes the connection refuse writes (or allow them again), as a read-only database does.
    static bool setReadOnly(QSqlDatabase db, bool on);
    // Makes the database refuse, on both engines, a row inserted into `table` whose `column`
    // holds `value`: a row the database itself rejects, in the middle of a batch.
    static bool refuseInserts(QSqlDatabase db, const QString &table, const QString &column, const QString &value);

    TGlobal *settings = nullptr;
    Tdbhouse *data = nullptr;
    QString pgSchema;

private:
    bool m_ownSchema = true;
    void dropPgSchema();
    QTemporaryDir m_dir;
};

// Put in initTestCase(): skips a PostgreSQL run when no server was given, and fails it when
// the run demands one.
#define QM_REQUIRE_ENGINE()                                                                                            \
    do {                                                                                                               \
        const QString why__ = CoreEnv::unavailableReason();                                                            \
        if (!why__.isEmpty()) {                                                                                        \
            if (CoreEnv::postgresRequired())                                                                           \
                QFAIL(qPrintable(why__));                                                                              \
            QSKIP(qPrintable(why__));                                                                                  \
        }                                                                                                              \
    } while (0)
