// Upgrades of a large SQLite database from each earlier layout of the list indexes, as the
// login runs them (the schema work on a connection and thread of its own): for each layout,
// a database of 1,000,000 materials and 1,000,000 customers is brought up to date in a fresh
// process, which prints its time, its peak resident memory (getrusage), what that adds to
// the resident memory before the upgrade and what is still held after it, and the file's size
// before and after with the free pages in it. Beside it, the plain copy of the same file
// (reading and writing it once).
// Then the logins (connection and password check) on the upgraded file, the first and a later
// one, each in a fresh process, beside the same on an empty database.
// Run: QT_QPA_PLATFORM=offscreen build/bench/bench_upgrade [rows] [layouts]
//   rows: default 1000000; layouts: the versions of the "lists" area to start from,
//   comma-separated (default 3,4,6: before the short-search grams, the grams without their
//   columns, the grams filed by column). Every other area stands at its newest version, the
//   customers at their first.
// Versions 4 to 7 have their short-search grams filled as those releases filled them.
// Each layout is built once (the areas' steps up to it over rows written by SQL) and kept in
// $TMPDIR/qm_bench_upgrade under a name that follows the steps' layout, so a changed step
// builds it anew; an upgrade works on a copy.
#include "benchfixture.h"
#include "core/data/schema.h"
#include "core/data/tdbhouse.h"
#include "core/system/operatorlogin.h"
#include "core/data/passwordverifier.h"
#include "coreenv.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <thread>

namespace {
// the administrator's password, as the program folder's connection file gives it
const Schema::ServerOptions Options{QStringLiteral("1")};

QString cacheDir()
{
    const QString dir = QDir::tempPath() + QStringLiteral("/qm_bench_upgrade");
    QDir().mkpath(dir);
    return dir;
}

// The versions a layout stands at: the lists area at `lists`, the customers at their first
// step, every other area at its newest.
QMap<QString, int> versionsOf(int lists)
{
    QMap<QString, int> v;
    for (const Schema::Area &a : Schema::serverAreas(Options))
        v.insert(a.name, static_cast<int>(a.steps.size()));
    v[QStringLiteral("lists")] = std::min(lists, v.value(QStringLiteral("lists")));
    v[QStringLiteral("customers")] = std::min(1, v.value(QStringLiteral("customers")));
    return v;
}

std::vector<Schema::Area> cut(const QMap<QString, int> &versions)
{
    std::vector<Schema::Area> out;
    for (const Schema::Area &a : Schema::serverAreas(Options)) {
        Schema::Area c{a.name, {}};
        for (int i = 0; i < versions.value(a.name) && i < static_cast<int>(a.steps.size()); ++i)
            c.steps.push_back(a.steps[static_cast<size_t>(i)]);
        out.push_back(c);
    }
    return out;
}

// Versions 4 to 7 of the lists area: the short-search grams, filled when those versions were
// the newest. The steps now leave that fill to the last one, which files every row anew.
bool filledGrams(int lists) { return lists >= 4 && lists <= 7; }

// The gram tables of a file at lists version 4 to 7 filled as the releases filled them: their
// own statements, kept here (a table already filled is left as it is).
bool fillShippedGrams(QSqlDatabase db, int lists)
{
    const std::pair<QString, QStringList> tables[] = {
        {QStringLiteral("g_ycljgb"),
         {QStringLiteral("clbh"), QStringLiteral("clmcgg"), QStringLiteral("xhgg"), QStringLiteral("pyzjh"),
          QStringLiteral("dw"), QStringLiteral("bzsm")}},
        {QStringLiteral("dd_khmcb"),
         {QStringLiteral("khbh"), QStringLiteral("khmc"), QStringLiteral("pyzjh"), QStringLiteral("khdz"),
          QStringLiteral("lxr"), QStringLiteral("lxdh")}},
    };
    if (!BenchFixture::run(db, QStringLiteral("PRAGMA temp_store=FILE")))
        return false;
    for (const auto &[table, columns] : tables) {
        const QString gt = table + QStringLiteral("_gram");
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(gt)) && q.next())
            continue;
        q.finish();
        QStringList rows;
        for (int i = 0; i < columns.size(); ++i)
            rows << (lists == 4
                         ? QStringLiteral("SELECT iid AS k, %1 AS t FROM %2").arg(columns[i], table)
                         : QStringLiteral("SELECT iid AS k, %1 AS t, %2 AS c FROM %3").arg(columns[i]).arg(i).arg(table));
        const QString fill =
            lists == 4
                ? QStringLiteral("INSERT OR IGNORE INTO %1 (gram, rid) SELECT CASE WHEN length(v.t) > 1000 THEN '' "
                                 "ELSE substr(v.t, s.n, 2) END, v.k FROM (%2) v JOIN qm_gram_seq s ON s.n <= "
                                 "min(length(v.t), 1000) ORDER BY 1, 2")
                : QStringLiteral("INSERT OR IGNORE INTO %1 (gram, col, rid) SELECT CASE WHEN length(v.t) > 1000 "
                                 "THEN '' ELSE substr(v.t, s.n, 2) END, v.c, v.k FROM (%2) v JOIN qm_gram_seq s ON "
                                 "s.n <= min(length(v.t), 1000) ORDER BY 1, 3, 2");
        std::fprintf(stderr, "filling %s as lists version %d did...\n", qPrintable(gt), lists);
        if (!BenchFixture::run(db, fill.arg(gt, rows.join(QStringLiteral(" UNION ALL ")))))
            return false;
    }
    return BenchFixture::run(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// The file of a layout, named after what its steps make (and the rows): a step that changes
// makes a new file.
QString layoutFile(int lists, int rows)
{
    QString error;
    const QStringList layout = Schema::sqliteLayoutAt(Schema::serverAreas(Options), versionsOf(lists), &error);
    const QByteArray hash =
        QCryptographicHash::hash(layout.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha1).toHex().left(10);
    return cacheDir()
           + QStringLiteral("/lists%1_%2_%3%4.db")
                 .arg(lists)
                 .arg(rows)
                 .arg(QString::fromLatin1(hash), filledGrams(lists) ? QStringLiteral("_filled") : QString());
}

// Runs `areas` over the file (made when missing, then filled); false when a step failed.
bool stepFile(const QString &file, const std::vector<Schema::Area> &areas, int fillRows, int lists = 0)
{
    const QString name = QStringLiteral("qm_bench_build");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QString error;
        ok = db.open() && BenchFixture::run(db, QStringLiteral("PRAGMA journal_mode=WAL"))
             && Schema::ensure(db, areas, &error);
        if (!ok)
            std::fprintf(stderr, "building %s: %s\n", qPrintable(file), qPrintable(error));
        if (ok && fillRows > 0)
            ok = BenchFixture::fill(db, fillRows, BenchFixture::Materials | BenchFixture::Customers, false);
        if (ok && filledGrams(lists))
            ok = fillShippedGrams(db, lists);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A file built before the administrator's password was given gets it now.
bool adminPassword(const QString &file)
{
    const QString name = QStringLiteral("qm_bench_admin");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QSqlQuery q(db);
        ok = db.open() && q.exec(QStringLiteral("SELECT pd FROM userk WHERE dm = 'admin'")) && q.next();
        if (ok && !PasswordVerifier::verify(q.value(0).toString(), Options.adminPassword)) {
            q.finish();
            q.prepare(QStringLiteral("UPDATE userk SET pd = ? WHERE dm = 'admin'"));
            q.addBindValue(PasswordVerifier::hash(Options.adminPassword));
            ok = q.exec();
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

// Each layout's file, built from the one before it.
bool prepare(const QList<int> &layouts, int rows)
{
    const QString base = cacheDir() + QStringLiteral("/base_%1.db").arg(rows);
    const QString part = cacheDir() + QStringLiteral("/building.db");
    QString previous;
    for (int lists : layouts) {
        const QString file = layoutFile(lists, rows);
        if (QFile::exists(file)) {
            if (!adminPassword(file))
                return false;
            previous = file;
            continue;
        }
        if (previous.isEmpty()) {
            if (!QFile::exists(base)) {
                QFile::remove(part);
                std::fprintf(stderr, "filling %d materials and customers...\n", rows);
                if (!stepFile(part, cut(versionsOf(0)), rows) || !QFile::rename(part, base))
                    return false;
            }
            previous = base;
        }
        std::fprintf(stderr, "building the layout of lists version %d...\n", lists);
        if (!copyFile(previous, part) || !stepFile(part, cut(versionsOf(lists)), 0, lists) || !QFile::rename(part, file))
            return false;
        previous = file;
    }
    return true;
}

// ---- the fresh processes

// The program folder of a process, with `file` as its server database (moved in, and back
// at the end).
struct Folder {
    CoreEnv env;
    QString file;
    QString inPlace;
    static CoreEnv::Options options()
    {
        CoreEnv::Options o;
        o.openServer = false;
        return o;
    }
    explicit Folder(const QString &f) : env(options()), file(f), inPlace(env.path(QStringLiteral("dat/wexogydb.db")))
    {
        QFile::rename(file, inPlace);
    }
    ~Folder()
    {
        env.data->disconnectServer();
        QFile::rename(inPlace, file);
    }
};

// The upgrade as the login runs it: the work on a thread of its own, this one waiting.
int childUpgrade(const QString &file)
{
    Folder folder(file);
    const double before = BenchFixture::residentMb();
    int told = 0;
    QElapsedTimer t;
    t.start();
    QString error;
    // each part of the work as it starts, on stderr: when it began and the peak so far
    QString last;
    const auto hear = [&](const QString &what, qint64, qint64) {
        ++told;
        if (what == last)
            return;
        last = what;
        std::fprintf(stderr, "  %8.1f s %6.0f MB peak  %s\n", double(t.nsecsElapsed()) / 1e9, BenchFixture::peakMb(),
                     qPrintable(what));
    };
    const bool ok = folder.env.data->openServer(QStringLiteral("127.0.0.1"), &error, [&hear](const auto &work) {
        bool result = false;
        std::thread worker([&] { result = work(hear); });
        worker.join();
        return result;
    });
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double after = BenchFixture::residentMb();
    if (!ok) {
        std::fprintf(stderr, "upgrade failed: %s\n", qPrintable(error));
        return 3;
    }
    QElapsedTimer close;
    close.start();
    folder.env.data->disconnectServer();
    const QJsonObject out{{"ms", ms},         {"peak", BenchFixture::peakMb()},
                          {"before", before}, {"after", after},
                          {"progress", told}, {"closeMs", double(close.nsecsElapsed()) / 1e6}};
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    return 0;
}

// A login: the connection as the login opens it, then the password check.
int childLogin(const QString &file)
{
    Folder folder(file);
    QElapsedTimer t;
    t.start();
    QString error;
    if (!folder.env.data->openServer(QStringLiteral("127.0.0.1"), &error)) {
        std::fprintf(stderr, "login failed: %s\n", qPrintable(error));
        return 3;
    }
    const double open = double(t.nsecsElapsed()) / 1e6;
    const OperatorLogin::Result r =
        OperatorLogin::check(folder.env.server(), QStringLiteral("admin"), QStringLiteral("1"));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (r.outcome != OperatorLogin::Outcome::Passed)
        return 4;
    std::printf("%s\n", QJsonDocument(QJsonObject{{"ms", ms}, {"open", open}}).toJson(QJsonDocument::Compact).constData());
    return 0;
}

QJsonObject child(const QString &what, const QString &file)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {what, file});
    p.waitForFinished(-1);
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput().trimmed()).object();
    if (p.exitCode() != 0 || o.isEmpty())
        std::fprintf(stderr, "%s %s: exit %d\n", qPrintable(what), qPrintable(file), p.exitCode());
    return o;
}

double fileMb(const QString &file) { return double(QFileInfo(file).size()) / (1024.0 * 1024.0); }

// The pages of the file that hold nothing (left by what the upgrade dropped), in MiB.
double freeMb(const QString &file)
{
    const QString name = QStringLiteral("qm_bench_free");
    double mb = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        QSqlQuery q(db);
        if (db.open()
            && q.exec(QStringLiteral("SELECT (SELECT freelist_count FROM pragma_freelist_count()) * "
                                     "(SELECT page_size FROM pragma_page_size())"))
            && q.next())
            mb = q.value(0).toDouble() / (1024.0 * 1024.0);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return mb;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("upgrade"))
        return childUpgrade(args[2]);
    if (args.size() == 3 && args[1] == QLatin1String("login"))
        return childLogin(args[2]);

    const int rows = args.size() > 1 ? args[1].toInt() : 1000000;
    QList<int> layouts{3, 4, 6};
    if (args.size() > 2) {
        layouts.clear();
        for (const QString &v : args[2].split(QLatin1Char(',')))
            layouts << v.toInt();
        std::sort(layouts.begin(), layouts.end());
    }
    if (rows <= 0 || !prepare(layouts, rows))
        return 1;
    const QString work = cacheDir() + QStringLiteral("/work.db");
    std::printf("upgrade of %d materials and %d customers to the newest layout (fresh process each)\n", rows, rows);
    std::printf("%-14s %10s %10s %10s %10s %12s %12s %12s %10s %14s\n", "from lists v", "file MB", "after MB",
                "free MB", "upgrade s", "peak RSS MB", "added MB", "kept MB", "copy s", "first login s");
    for (int lists : layouts) {
        const QString file = layoutFile(lists, rows);
        QElapsedTimer copy;
        copy.start();
        if (!copyFile(file, work))
            return 1;
        const double copyS = double(copy.nsecsElapsed()) / 1e9;
        const QJsonObject u = child(QStringLiteral("upgrade"), work);
        const double after = fileMb(work), free = freeMb(work);
        const QJsonObject l = child(QStringLiteral("login"), work);
        std::printf("%-14s %10.0f %10.0f %10.0f %10.1f %12.0f %12.0f %12.0f %10.1f %14.3f\n",
                    qPrintable(QString::number(lists) + (filledGrams(lists) ? QStringLiteral(" filled") : QString())),
                    fileMb(file), after, free, u.value("ms").toDouble() / 1000, u.value("peak").toDouble(),
                    u.value("peak").toDouble() - u.value("before").toDouble(),
                    u.value("after").toDouble() - u.value("before").toDouble(), copyS, l.value("ms").toDouble() / 1000);
        std::fflush(stdout);
    }
    // logins: the upgraded file (its first login above), later ones, and an empty database
    const QString empty = cacheDir() + QStringLiteral("/empty.db");
    if (!QFile::exists(empty) && !stepFile(empty, Schema::serverAreas(Options), 0))
        return 1;
    std::printf("\nlogin (connection and password check), fresh process each, seconds\n");
    std::printf("%-22s %8s %8s %8s\n", "database", "1st", "2nd", "3rd");
    for (const auto &[name, file] :
         {std::pair{QStringLiteral("upgraded, later"), work}, std::pair{QStringLiteral("empty"), empty}}) {
        std::printf("%-22s", qPrintable(name));
        for (int i = 0; i < 3; ++i)
            std::printf(" %8.3f", child(QStringLiteral("login"), file).value("ms").toDouble() / 1000);
        std::printf("\n");
    }
    return 0;
}
