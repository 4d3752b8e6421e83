/*
 * Loads the program's settings from an ini file and writes them back, driven by one table that
 * ties each key to its default and its member. Creating a TGlobal derives both file paths and
 * loads at once; destroying it saves. The connection settings take their own path: a second file
 * next to the first is checked line by line before a value is taken from it, and is written only
 * when it does not exist yet. A connection file that fails leaves its reason in ConnectionProblem,
 * which must be looked at before the connection members are used.
 */
#include "core/data/tglobal.h"
#include "core/data/apppaths.h"
#include "core/data/inifile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// Null until the program entry sets it, so code that may run earlier has to test it.
TGlobal *Global = nullptr;

namespace {
const QString ReadSection = QStringLiteral("judge");
const QString WriteSection = QStringLiteral("Judge");
const QString ConnSection = QStringLiteral("connection");

// The names checkConnectionFile accepts. A key that saveConnection writes must stand here too, or
// the program would refuse its own file at the next start.
const QStringList ConnKeys = {
    QStringLiteral("engine"),         QStringLiteral("server_user"),   QStringLiteral("server_password"),
    QStringLiteral("local_password"), QStringLiteral("port"),          QStringLiteral("catalog"),
    QStringLiteral("schema"),         QStringLiteral("admin_password")};

// Why a file could not be written, in the operator's words.
QString writeObstacle(const QString &path)
{
    // Asked after a save has failed. The order matters: a missing folder also counts as not
    // writable, and a folder in the file's place also exists, so these two are ruled out before
    // the read-only tests could give a misleading reason.
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (!folder.exists())
        return QStringLiteral("文件夹 %1 不存在").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (file.isDir())
        return QStringLiteral("那里是一个同名的文件夹");
    // A file that does not exist is reported as not writable as well, hence the exists() test.
    if (file.exists() && !file.isWritable())
        return QStringLiteral("文件是只读的");
    if (!folder.isWritable())
        return QStringLiteral("文件夹 %1 是只读的").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    // Nothing visible from outside explains it, as with a full disk.
    return QStringLiteral("写入失败");
}
}

bool TGlobal::isPlainIdentifier(const QString &name)
{
    // One letter or underscore and up to 62 more characters, 63 in all, which is PostgreSQL's
    // usual limit for a name. "wex_1" passes; "1wex", "a-b" and an empty name do not.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return ident.match(name).hasMatch();
}

const std::vector<TGlobal::Key> &TGlobal::keys()
{
    // Built once, at the first call. LoadSettings and SaveSettings both walk this table, so a new
    // setting needs a member and a row here and nothing else; `written` false means it is loaded
    // but not set on saving.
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

QString TGlobal::iniPathFor(const QString &folder, const QString &programName)
{
    // "/opt/app" and "/opt/app/" with the name "main" both give "/opt/app/main.ini".
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f + programName + QStringLiteral(".ini");
}

TGlobal::TGlobal() : TGlobal(iniPathFor(AppPaths::programFolder(), AppPaths::programName())) {}

TGlobal::TGlobal(const QString &iniPath) : IniPath(iniPath)
{
    // "data/main.INI" gives "data/main.conn"; a path without the ending just gets ".conn" added.
    QString base = IniPath;
    if (base.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        base.chop(4);
    ConnectionPath = base + QStringLiteral(".conn");
    // Last, because loading needs both paths.
    LoadSettings();
}

// A failure here can no longer be read from SaveFailure, as the object is going away; whoever
// wants to report one calls SaveSettings beforehand.
TGlobal::~TGlobal() { SaveSettings(); }

void TGlobal::LoadSettings()
{
    IniFile ini;
    ini.load(IniPath);   // a missing file gives every default
    // `field` is a pointer to member, so one loop fills every property.
    for (const Key &k : keys())
        this->*(k.field) = ini.value(ReadSection, QLatin1String(k.name), k.def);
    loadConnection();
}

bool TGlobal::SaveSettings()
{
    // Cleared first so that an earlier failure is not taken for this one. With an empty IniPath
    // the result is false and both texts stay empty.
    SaveFailure.clear();
    SaveFailureDetails.clear();
    if (IniPath.isEmpty())
        return false;
    IniFile ini;
    // The file is loaded again so that the values are set over its present content. If there is no
    // file the save starts from nothing; a folder of that name is no file either and goes on to
    // the save, whose failure writeObstacle then explains.
    if (!ini.load(IniPath) && QFileInfo(IniPath).isFile()) {
        // a file that is there but cannot be read is never overwritten with defaults
        SaveFailure =
            QStringLiteral("设置没有保存：设置文件 %1 无法读取，程序没有改写它。").arg(QDir::toNativeSeparators(IniPath));
        SaveFailureDetails = ini.errorString();
        return false;
    }
    for (const Key &k : keys())
        if (k.written)
            ini.setValue(WriteSection, QLatin1String(k.name), this->*(k.field));
    if (ini.save(IniPath))
        return true;
    SaveFailure = QStringLiteral("设置没有保存：设置文件 %1 无法写入（%2）。")
                      .arg(QDir::toNativeSeparators(IniPath), writeObstacle(IniPath));
    SaveFailureDetails = ini.errorString();
    return false;
}

// Three outcomes: a good file gives its values, a missing one gives the defaults and is created,
// and a bad one returns early with the connection members untouched, which in a new object means
// empty.
void TGlobal::loadConnection()
{
    IniFile conn;
    ConnectionProblem.clear();
    const bool exists = QFileInfo::exists(ConnectionPath);
    // The isFile() test comes first, so load() is not tried on a folder.
    if (exists && (!QFileInfo(ConnectionPath).isFile() || !conn.load(ConnectionPath))) {
        ConnectionProblem = QStringLiteral("连接设置文件 %1 无法读取（%2）。程序将退出。")
                                .arg(QDir::toNativeSeparators(ConnectionPath),
                                     QFileInfo(ConnectionPath).isDir() ? QStringLiteral("那里是一个同名的文件夹")
                                                                       : QStringLiteral("没有读取权限"));
        return;
    }
    if (exists) {
        // the passwords in it are nobody else's business
        AppPaths::restrictToOwner(ConnectionPath);
        ConnectionProblem = checkConnectionFile(conn);
        if (!ConnectionProblem.isEmpty())
            return;
    }
    // Lower case because the check accepts "PostgreSQL" in any case while isPostgres() compares
    // exactly. The user, passwords and catalog are not trimmed here: a blank can be part of them.
    db_engine = conn.value(ConnSection, QStringLiteral("engine"), QStringLiteral("sqlite")).trimmed().toLower();
    server_user = conn.value(ConnSection, QStringLiteral("server_user"), QStringLiteral("sa"));
    server_password = conn.value(ConnSection, QStringLiteral("server_password"), QString());
    local_password = conn.value(ConnSection, QStringLiteral("local_password"), QString());
    server_port = conn.value(ConnSection, QStringLiteral("port"), QStringLiteral("8829")).trimmed();
    server_catalog = conn.value(ConnSection, QStringLiteral("catalog"), QStringLiteral("wexogydb"));
    server_schema = conn.value(ConnSection, QStringLiteral("schema"), QString()).trimmed();
    admin_password = conn.value(ConnSection, QStringLiteral("admin_password"), QStringLiteral("1"));
    // A file that exists is not rewritten, so the user's own comments and layout stay.
    if (!exists)
        saveConnection();
}

// Returns the first problem found, or an empty string. The form of every line is checked first,
// then the values that have a limited range. An empty file passes, since each setting has a
// default.
QString TGlobal::checkConnectionFile(const IniFile &conn) const
{
    const QString file = QDir::toNativeSeparators(ConnectionPath);
    auto problem = [&file](const QString &what) {
        // Both texts go in with one arg() call, so a "%1" or "%2" inside the path is left as it
        // is.
        return QStringLiteral("连接设置文件 %1 有误：%2。程序将退出。").arg(file, what);
    };
    const QStringList lines = conn.lines();
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString t = lines.at(i).trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1Char('['))) {
            const int close = t.indexOf(QLatin1Char(']'));
            // "[ Connection ]" gives "Connection" and is accepted; "[]" gives an empty name and
            // "[connection" has no closing bracket, so both are refused.
            const QString name = close > 0 ? t.mid(1, close - 1).trimmed() : QString();
            if (close < 0 || name.compare(ConnSection, Qt::CaseInsensitive) != 0)
                return problem(QStringLiteral("第%1行的节名无法识别（应为 [connection]）").arg(i + 1));
            inSection = true;
            continue;
        }
        // -1 means no "=" at all, 0 a line without a name before it.
        const int eq = t.indexOf(QLatin1Char('='));
        // the line is not repeated: it may hold a password
        if (eq <= 0 || !inSection)
            return problem(QStringLiteral("第%1行不是 [connection] 节里“名称=值”的形式").arg(i + 1));
        const QString key = t.left(eq).trimmed();
        // A misspelt name is an error rather than skipped: "prot=5433" would otherwise leave the
        // port at 8829 without a word.
        if (!ConnKeys.contains(key, Qt::CaseInsensitive))
            return problem(QStringLiteral("第%1行的设置名“%2”无法识别").arg(i + 1).arg(key));
    }
    // The defaults here and below must match those in loadConnection, or the value checked would
    // not be the value used.
    const QString engine = conn.value(ConnSection, QStringLiteral("engine"), QStringLiteral("sqlite")).trimmed();
    if (engine.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) != 0
        && engine.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) != 0)
        return problem(QStringLiteral("engine=%1 无法识别，只能是 sqlite 或 postgresql").arg(engine));
    const QString port = conn.value(ConnSection, QStringLiteral("port"), QStringLiteral("8829")).trimmed();
    bool ok = false;
    const int portNumber = port.toInt(&ok);
    // Accepts 1 to 65535; "0", "65536" and "abc" are refused.
    if (!ok || portNumber < 1 || portNumber > 65535)
        return problem(QStringLiteral("port=%1 不是有效的端口号").arg(port));
    const QString schema = conn.value(ConnSection, QStringLiteral("schema"), QString()).trimmed();
    // Empty is allowed and means the login's default schema.
    if (!schema.isEmpty() && !isPlainIdentifier(schema))
        return problem(
            QStringLiteral("schema=%1 不能用作数据库模式名，只能由英文字母、数字和下划线组成，且不以数字开头").arg(schema));
    return {};
}

bool TGlobal::saveConnection() const
{
    // Starts from an empty IniFile, so the file holds these eight settings and nothing carried
    // over.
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
    // The file is still empty at this point; if its permissions cannot be narrowed, no password is
    // written.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // flush() hands the buffered bytes to the system now, so that a failed write shows in the
    // result instead of being lost when `f` closes.
    return f.write(conn.toBytes()) >= 0 && f.flush();
}
