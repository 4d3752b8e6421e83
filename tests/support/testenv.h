#pragma once
#include "scriptedresponder.h"
#include "app/helpers/requirechild.h"
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QTemporaryDir>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class TGlobal;
class Tdbhouse;

// A fresh program folder with its settings, local database file and server database for
// one test: SQLite, or a schema of its own on the PostgreSQL server the test run provides
// (QM_TEST_ENGINE=postgresql, TEST_PG_*).
class TestEnv
{
public:
    struct Options {
        bool createLocalDb = true;
        bool openServer = true;
        bool installResponder = true;
        QString pgSchema;   // PostgreSQL: this schema as it stands, kept afterwards; empty: a fresh one
    };
    TestEnv();
    explicit TestEnv(const Options &options);
    ~TestEnv();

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

    QString folder() const;                 // program folder, with trailing '/'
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

    ScriptedResponder ui;
    TGlobal *settings = nullptr;
    Tdbhouse *data = nullptr;
    QString pgSchema;

private:
    bool m_ownSchema = true;
    void dropPgSchema();
    QTemporaryDir m_dir;
};

// One desk of a test with several desks on one database, in a process of its own: the
// program on the test's folder and server, answering through its own responder. It saves
// no settings: the desks share the folder.
class TestDesk
{
public:
    TestDesk(const QString &folder, const QString &host);
    ~TestDesk();
    bool open(QString *error);   // the server connection, as the login opens it
    Tdbhouse *data() const { return m_data.get(); }
    ScriptedResponder ui;

private:
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<Tdbhouse> m_data;
};

// A named control of a window; a test that asks for one the window lacks stops at once.
template <class T> T *child(QObject *parent, const char *name)
{
    return requireChild<T>(parent, QString::fromUtf8(name));
}

// Clicks the category node with this ID as the operator would, its parents opened first.
void clickNode(class TCategoryTree *tree, int id);

// Put in initTestCase(): skips a PostgreSQL run when no server was given, and fails it when
// the run demands one.
#define QM_REQUIRE_ENGINE()                                                                        \
    do {                                                                                           \
        const QString why__ = TestEnv::unavailableReason();                                        \
        if (!why__.isEmpty()) {                                                                    \
            if (TestEnv::postgresRequired())                                                       \
                QFAIL(qPrintable(why__));                                                          \
            QSKIP(qPrintable(why__));                                                              \
        }                                                                                          \
    } while (0)
