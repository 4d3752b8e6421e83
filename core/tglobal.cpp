/*
 * Keeps the program's settings in an ini file and its database connection values in a second file
 * beside it, named after the first. Construction works out both paths and then loads both files.
 * The settings go through one table of names, defaults and member pointers, which loading and
 * saving both walk, while the connection values are read and written key by key. Destruction
 * writes the settings back, but not the connection values.
 */
#include "core/tglobal.h"
#include "core/apppaths.h"
#include "core/inifile.h"
#include <QFile>
#include <QFileInfo>

// Starts as null, so an instance has to be assigned before it is dereferenced.
TGlobal *Global = nullptr;

namespace {
const QString ReadSection = QStringLiteral("judge");
const QString WriteSection = QStringLiteral("Judge");
const QString ConnSection = QStringLiteral("connection");
}

// A setting needs only its row here to be both loaded and saved. Values are held as text, even
// numeric ones such as "6.5", and the last column decides whether SaveSettings() writes the field
// back. The table is built on the first call and shared by later ones.
const std::vector<TGlobal::Key> &TGlobal::keys()
{
    static const std::vector<Key> k = {
        {"server_name", QStringLiteral("127.0.0.1"), &TGlobal::server_name, true},
        {"strfd", QStringLiteral("01"), &TGlobal::strfd, true},
        {"strlab1", QString(), &TGlobal::strlab1, true},
        {"strlab2", QString(), &TGlobal::strlab2, true},
        {"strlab3", QString(), &TGlobal::strlab3, true},
        {"strlab4", QString(), &TGlobal::strlab4, true},
        {"strlab5", QString(), &TGlobal::strlab5, true},
        {"strjfz", QStringLiteral("1"), &TGlobal::strjfz, true},
        {"stryjezjf", QStringLiteral("1"), &TGlobal::stryjezjf, true},
        // read, never written: they stay in the file as the user left them
        {"strjfz2", QStringLiteral("1"), &TGlobal::strjfz2, false},
        {"strjfz3", QStringLiteral("1"), &TGlobal::strjfz3, false},
        {"strqy_dy", QStringLiteral("Y"), &TGlobal::strqy_dy, true},
        {"strfdxr", QStringLiteral("N"), &TGlobal::strfdxr, true},
        {"strdxgg", QStringLiteral("Tarvek软件公司 400-000-0000"), &TGlobal::strdxgg, true},
        {"icom", QStringLiteral("1"), &TGlobal::icom, true},
        {"strdxnr", QString(), &TGlobal::strdxnr, true},
        {"strljzlbz", QStringLiteral("打印总重"), &TGlobal::strljzlbz, true},
        {"strcljgbz", QStringLiteral("厂外价格"), &TGlobal::strcljgbz, true},
        {"strjgjgbz", QStringLiteral("厂外价格"), &TGlobal::strjgjgbz, true},
        {"strllbz", QStringLiteral("所有费用"), &TGlobal::strllbz, true},
        {"strautopath", QString(), &TGlobal::strautopath, true},
        {"strjczy", QStringLiteral("admin"), &TGlobal::strjczy, true},
        {"s_sl", QStringLiteral("13"), &TGlobal::s_sl, true},
        {"s_gll", QStringLiteral("5"), &TGlobal::s_gll, true},
        {"s_ll", QStringLiteral("10"), &TGlobal::s_ll, true},
        {"s_clfd", QStringLiteral("0"), &TGlobal::s_clfd, true},
        {"s_jgfd", QStringLiteral("0"), &TGlobal::s_jgfd, true},
        {"s_gsmc", QStringLiteral("Tarvek软件开发公司"), &TGlobal::s_gsmc, true},
        {"s_lxr", QString(), &TGlobal::s_lxr, true},
        {"s_lxdh", QString(), &TGlobal::s_lxdh, true},
        {"s_gsdz", QString(), &TGlobal::s_gsdz, true},
        {"s_czhm", QString(), &TGlobal::s_czhm, true},
        {"s_czy", QStringLiteral("admin"), &TGlobal::s_czy, true},
        {"s_llz", QStringLiteral("20"), &TGlobal::s_llz, true},
        {"s_hl", QStringLiteral("6.5"), &TGlobal::s_hl, true},
    };
    return k;
}

// "/srv/app" and "/srv/app/" with the name "desk" both give "/srv/app/desk.ini".
QString TGlobal::iniPathFor(const QString &folder, const QString &programName)
{
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + programName + QStringLiteral(".ini");
}

TGlobal::TGlobal() : TGlobal(iniPathFor(AppPaths::programFolder(), AppPaths::programName())) {}

TGlobal::TGlobal(const QString &iniPath) : IniPath(iniPath)
{
    // "desk.ini" and "desk.INI" both lead to "desk.conn"; a path with another ending keeps it, so
    // "desk.cfg" leads to "desk.cfg.conn".
    QString base = IniPath;
    if (base.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        base.chop(4);
    ConnectionPath = base + QStringLiteral(".conn");
    // Comes last because loading also reads ConnectionPath, and may write to it.
    LoadSettings();
}

// Settings changed in memory reach the file here even when nobody called SaveSettings().
TGlobal::~TGlobal() { SaveSettings(); }

// Overwrites every field in the table, so changes not yet saved are lost when this is called
// again.
void TGlobal::LoadSettings()
{
    IniFile ini;
    ini.load(IniPath);   // a missing file gives every default
    for (const Key &k : keys())
        this->*(k.field) = ini.value(ReadSection, QLatin1String(k.name), k.def);
    loadConnection();
}

bool TGlobal::SaveSettings()
{
    if (IniPath.isEmpty())
        return false;
    IniFile ini;
    // The file is loaded again before the fields are set, so entries that are not written below,
    // such as strjfz2, are carried over instead of being dropped by the save.
    ini.load(IniPath);
    for (const Key &k : keys())
        if (k.written)
            ini.setValue(WriteSection, QLatin1String(k.name), this->*(k.field));
    return ini.save(IniPath);
}

// A key missing from the file takes the default given here, without being added to the file.
void TGlobal::loadConnection()
{
    IniFile conn;
    const bool exists = conn.load(ConnectionPath);
    db_engine = conn.value(ConnSection, QStringLiteral("engine"), QStringLiteral("sqlite"));
    server_user = conn.value(ConnSection, QStringLiteral("server_user"), QStringLiteral("sa"));
    server_password = conn.value(ConnSection, QStringLiteral("server_password"), QString());
    local_password = conn.value(ConnSection, QStringLiteral("local_password"), QString());
    server_port = conn.value(ConnSection, QStringLiteral("port"), QStringLiteral("8829"));
    server_catalog = conn.value(ConnSection, QStringLiteral("catalog"), QStringLiteral("wexogydb"));
    server_schema = conn.value(ConnSection, QStringLiteral("schema"), QString());
    admin_password = conn.value(ConnSection, QStringLiteral("admin_password"), QStringLiteral("1"));
    // When the file could not be loaded, one holding the defaults just set is written, so there is
    // something to edit.
    if (!exists)
        saveConnection();
}

// Builds the content from the fields alone without loading the old file, so an entry not listed
// here does not survive. The key names must match those in loadConnection().
bool TGlobal::saveConnection() const
{
    IniFile conn;
    conn.setValue(ConnSection, QStringLiteral("engine"), db_engine);
    conn.setValue(ConnSection, QStringLiteral("server_user"), server_user);
    conn.setValue(ConnSection, QStringLiteral("server_password"), server_password);
    conn.setValue(ConnSection, QStringLiteral("local_password"), local_password);
    conn.setValue(ConnSection, QStringLiteral("port"), server_port);
    conn.setValue(ConnSection, QStringLiteral("catalog"), server_catalog);
    conn.setValue(ConnSection, QStringLiteral("schema"), server_schema);
    conn.setValue(ConnSection, QStringLiteral("admin_password"), admin_password);
    // owner-only before anything secret is written into it
    QFile f(ConnectionPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A refusal ends the save before any content, passwords included, is written.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // Flushing pushes out QFile's buffer now, so a late write error still shows in the result.
    return f.write(conn.toBytes()) >= 0 && f.flush();
}
