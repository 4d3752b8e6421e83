#pragma once
#include <QString>
#include <vector>

// The settings object: every value the program keeps between runs, loaded from the
// settings file beside the program at creation and written back by SaveSettings.
class TGlobal
{
public:
    // Computes IniPath from the program folder and name, then loads.
    TGlobal();
    explicit TGlobal(const QString &iniPath);
    ~TGlobal();   // saves

    void LoadSettings();
    // False when the file could not be written; SaveFailure then says so in our words,
    // naming the file, and SaveFailureDetails holds the system's reason.
    bool SaveSettings();
    QString SaveFailure, SaveFailureDetails;

    QString IniPath;

    // one property per key, named after it
    QString server_name, strfd, strlab1, strlab2, strlab3, strlab4, strlab5, strjfz, stryjezjf, strjfz2, strjfz3,
        strqy_dy, strfdxr, strdxgg, icom, strdxnr, strljzlbz, strcljgbz, strjgjgbz, strllbz, strautopath, strjczy, s_sl,
        s_gll, s_ll, s_clfd, s_jgfd, s_gsmc, s_lxr, s_lxdh, s_gsdz, s_czhm, s_czy, s_llz, s_hl;

    // Connection settings: kept in a file of their own (owner-only), never in the settings
    // file, never shown or logged.
    QString db_engine;     // "sqlite" (default) or "postgresql"
    QString server_user;   // default "sa"
    QString server_password;
    QString local_password;
    QString server_port;      // default "8829"
    QString server_catalog;   // default "wexogydb"
    QString server_schema;    // PostgreSQL schema; empty: the login's default
    QString admin_password;   // the administrator's first password in a new database
    QString ConnectionPath;
    // Empty when the connection file is usable. Otherwise our message naming the file and
    // the setting at fault: the program must stop before it opens or creates any database.
    QString ConnectionProblem;
    bool isPostgres() const { return db_engine == QLatin1String("postgresql"); }
    // A schema name that may go into the connection options unquoted.
    static bool isPlainIdentifier(const QString &name);

    struct Key {
        const char *name;
        QString def;
        QString TGlobal::*field;
        bool written;
    };
    static const std::vector<Key> &keys();   // in read (and write) order

    static QString iniPathFor(const QString &folder, const QString &programName);

private:
    void loadConnection();
    QString checkConnectionFile(const class IniFile &conn) const;
    bool saveConnection() const;
};

// The program-wide settings object, set by the program entry.
extern TGlobal *Global;
