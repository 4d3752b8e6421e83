#include "core/files/databasecopy.h"
#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <sqlite3.h>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
using Result = DatabaseCopy::Result;

QString native(const QString &path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

// One raw connection, closed when it goes out of scope.
class Connection
{
public:
    Connection(const QString &file, bool create)
        : Connection(QFile::encodeName(file), SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0))
    {
    }
    Connection(const QByteArray &name, int flags)
    {
        m_rc = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_busy_timeout(m_db, 5000);   // another desk's write ends in a moment
    }
    ~Connection()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3 *get() const { return m_db; }
    QString error() const
    {
        return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(m_rc));
    }
    // The first column of the first row of `sql`; a null QString when the statement failed.
    QString text(const char *sql, int *rc = nullptr) const
    {
        sqlite3_stmt *st = nullptr;
        int r = sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
        QString out;
        if (r == SQLITE_OK) {
            r = sqlite3_step(st);
            if (r == SQLITE_ROW) {
                const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
                out = t ? QString::fromUtf8(t) : QStringLiteral("");
                r = SQLITE_OK;
            } else if (r == SQLITE_DONE) {
                out = QStringLiteral("");
                r = SQLITE_OK;
            }
        }
        sqlite3_finalize(st);
        if (rc)
            *rc = r;
        return r == SQLITE_OK ? out : QString();
    }
    bool exec(const char *sql) const { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    sqlite3 *m_db = nullptr;
    int m_rc = SQLITE_OK;
};

// Pages a step of a copy with progress takes: a few megabytes, so the window repaints often.
constexpr int StepPages = 1024;

// Copies every page of `from` into `to`: in one step, or with `progress` in steps inside one
// read transaction of `from`, so either way the copy is one state of it.
bool copyPages(const Connection &from, const Connection &to, QString *details, const DatabaseCopy::Progress &progress = {})
{
    const bool held = progress && from.exec("BEGIN") && !from.text("SELECT count(*) FROM sqlite_master").isNull();
    sqlite3_backup *b = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!b) {
        *details = to.error();
        if (held)
            from.exec("COMMIT");
        return false;
    }
    int step = SQLITE_OK;
    bool stopped = false;
    while (step == SQLITE_OK) {
        step = sqlite3_backup_step(b, progress ? StepPages : -1);
        if (step == SQLITE_OK && progress) {
            const qint64 total = sqlite3_backup_pagecount(b);
            if (!progress(total - sqlite3_backup_remaining(b), total)) {
                stopped = true;
                break;
            }
        }
    }
    if (step == SQLITE_DONE && progress)
        progress(sqlite3_backup_pagecount(b), sqlite3_backup_pagecount(b));
    const int finish = sqlite3_backup_finish(b);
    if (held)
        from.exec("COMMIT");
    if (stopped) {
        *details = QStringLiteral("stopped");
        return false;
    }
    if (step == SQLITE_DONE && finish == SQLITE_OK)
        return true;
    *details = QString::fromUtf8(sqlite3_errstr(step != SQLITE_DONE ? step : finish));
    return false;
}

// A scratch copy as one file in rollback mode, so nothing beside it belongs to it.
bool singleFile(const Connection &c) { return c.text("PRAGMA journal_mode = DELETE") == QLatin1String("delete"); }

Result failed(const QString &message, const QString &details) { return {false, message, details}; }

// A rollback journal that a writer stopped in the middle left beside `file`: SQLite plays it
// back before reading, which needs a file it may write.
bool hotJournal(const QString &file)
{
    QFile j(file + QStringLiteral("-journal"));
    if (!j.open(QIODevice::ReadOnly))
        return false;
    return j.read(8) == QByteArray::fromHex("d9d505f920a163d7");
}

// The chosen file opened for reading where it lies; nothing is written beside it unless a
// write-ahead log there needs its index.
Connection readWhereItLies(const QString &file)
{
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    if (QFileInfo::exists(file + QStringLiteral("-wal")))
        return Connection(QFile::encodeName(file), SQLITE_OPEN_READONLY);
    // no log beside it: nothing can change it meanwhile that the checks would not see
    return Connection(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded() + "?immutable=1", flags);
}

#ifdef Q_OS_UNIX
// Copies `from` to the new file `to`, writing only its data: its holes stay holes.
bool copyData(const QString &from, const QString &to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    struct stat st = {};
    bool ok = out >= 0 && ::fstat(in, &st) == 0;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    off_t pos = 0;
    while (ok && pos < st.st_size) {
        off_t data = ::lseek(in, pos, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                break;    // a hole to the end
            data = pos;   // the file system cannot tell: copy it all
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > st.st_size)
            hole = st.st_size;
        for (off_t at = data; ok && at < hole;) {
            const ssize_t n = ::pread(in, buffer.data(), size_t(std::min<off_t>(buffer.size(), hole - at)), at);
            ok = n > 0 && ::pwrite(out, buffer.constData(), size_t(n), at) == n;
            at += n;
        }
        pos = hole;
    }
    ok = ok && ::ftruncate(out, st.st_size) == 0;
    ::close(in);
    if (out >= 0)
        ::close(out);
    return ok;
}
#else
bool copyData(const QString &from, const QString &to) { return QFile::copy(from, to); }
#endif

// What a copy of `file` with its holes left out writes.
qint64 dataBytes(const QString &file)
{
#ifdef Q_OS_UNIX
    struct stat st = {};
    if (::stat(QFile::encodeName(file).constData(), &st) == 0)
        return std::min<qint64>(st.st_size, qint64(st.st_blocks) * 512);
#endif
    return QFileInfo(file).size();
}

void removeFiles(const QString &file)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}
}

Result DatabaseCopy::snapshot(const QString &from, const QString &to, const Progress &progress)
{
    if (!QFileInfo(from).isFile())
        return failed(QStringLiteral("数据库文件 %1 不存在。").arg(native(from)), QString());
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(to + QLatin1String(suffix));
    QString details;
    {
        Connection source(from, false);
        if (!source.ok())
            return failed(QStringLiteral("数据库文件 %1 无法打开。").arg(native(from)), source.error());
        Connection target(to, true);
        if (!target.ok())
            return failed(QStringLiteral("备份文件 %1 无法建立。").arg(native(to)), target.error());
        if (!copyPages(source, target, &details, progress))
            return failed(
                QStringLiteral("数据库文件 %1 无法复制到 %2（磁盘已满、没有写入权限，或数据库正被长时间占用）。")
                    .arg(native(from), native(to)),
                details);
        if (!singleFile(target))
            return failed(QStringLiteral("备份文件 %1 无法写完。").arg(native(to)), target.error());
    }
    return {};
}

Result DatabaseCopy::check(const QString &file)
{
    const QString notOurs = QStringLiteral("文件 %1 已损坏或不是本程序的数据库备份。").arg(native(file));
    Connection c(file, false);
    if (!c.ok())
        return failed(notOurs, c.error());
    // nothing of the file's own schema runs while it is looked at
    c.exec("PRAGMA trusted_schema = OFF");
    if (!singleFile(c))
        return failed(notOurs, c.error());
    int rc = SQLITE_OK;
    const QString verdict = c.text("PRAGMA integrity_check", &rc);
    if (rc != SQLITE_OK || verdict != QLatin1String("ok"))
        return failed(notOurs, rc != SQLITE_OK ? c.error() : verdict);
    return {};
}

Result DatabaseCopy::replaceContent(const QString &from, const QString &live)
{
    const QString cause =
        QStringLiteral("数据库文件 %1 没有被替换（数据库正被其他程序使用、磁盘已满或没有写入权限），原有数据保持不变。")
            .arg(native(live));
    if (!QFileInfo(live).isFile())
        return failed(QStringLiteral("数据库文件 %1 不存在。").arg(native(live)), QString());
    Connection target(live, false);
    if (!target.ok())
        return failed(cause, target.error());
    {
        // a database in write-ahead logging takes pages only of its own size
        Connection source(from, false);
        if (!source.ok())
            return failed(cause, source.error());
        const QString size = target.text("PRAGMA page_size");
        if (!size.isEmpty() && source.text("PRAGMA page_size") != size) {
            const QByteArray set = "PRAGMA page_size = " + size.toLatin1();
            if (!singleFile(source) || !source.exec(set.constData()) || !source.exec("VACUUM"))
                return failed(cause, source.error());
        }
    }
    Connection source(from, false);
    QString details;
    if (!source.ok() || !copyPages(source, target, &details))
        return failed(cause, source.ok() ? details : source.error());
    return {};
}

qint64 DatabaseCopy::pageBytes(const QString &file, QString *details)
{
    if (hotJournal(file))   // played back in a copy of both files
        return dataBytes(file) + dataBytes(file + QStringLiteral("-journal")) + QFileInfo(file).size();
    Connection c = readWhereItLies(file);
    int rc = SQLITE_OK;
    const QString pages = c.ok() ? c.text("PRAGMA page_count", &rc) : QString();
    const QString size = c.ok() && rc == SQLITE_OK ? c.text("PRAGMA page_size", &rc) : QString();
    bool number = false;
    const qint64 bytes = pages.toLongLong(&number) * size.toLongLong();
    if (!c.ok() || rc != SQLITE_OK || !number || bytes <= 0) {
        if (details)
            *details = c.error();
        return -1;
    }
    return bytes;
}

Result DatabaseCopy::takeIn(const QString &from, const QString &to, const QString &stage)
{
    const QString notOurs = QStringLiteral("文件 %1 已损坏或不是本程序的数据库备份。").arg(native(from));
    const QString cannotWrite = QStringLiteral("备份文件 %1 无法复制到 %2（磁盘已满或没有写入权限）。")
                                    .arg(native(from), native(QFileInfo(to).absolutePath()));
    removeFiles(to);
    QString source = from;
    const bool staged = hotJournal(from);
    if (staged) {
        removeFiles(stage);
        if (!copyData(from, stage) || !copyData(from + QStringLiteral("-journal"), stage + QStringLiteral("-journal"))) {
            removeFiles(stage);
            return failed(cannotWrite, QString());
        }
        source = stage;
    }
    QString details;
    bool ok = false;
    bool readable = false;
    {
        Connection in = staged ? Connection(source, false) : readWhereItLies(source);
        readable = in.ok() && !in.text("SELECT count(*) FROM sqlite_master").isNull();
        if (!readable)
            details = in.error();
        if (readable) {
            Connection out(to, true);
            ok = out.ok() && copyPages(in, out, &details) && singleFile(out);
            if (out.ok() && !ok && details.isEmpty())
                details = out.error();
        }
    }
    if (staged)
        removeFiles(stage);
    if (!ok) {
        removeFiles(to);
        return failed(readable ? cannotWrite : notOurs, details);
    }
    QFile(to).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return {};
}

bool DatabaseCopy::settle(const QString &file)
{
    if (!QFileInfo(file).isFile())
        return false;
    const QString log = file + QStringLiteral("-wal");
    if (!QFileInfo::exists(log))
        return true;
    Connection c(file, false);
    if (!c.ok())
        return false;
    sqlite3_busy_timeout(c.get(), 0);   // never waits on a desk that is writing
    int logged = -1;
    int moved = -1;
    const int rc = sqlite3_wal_checkpoint_v2(c.get(), "main", SQLITE_CHECKPOINT_PASSIVE, &logged, &moved);
    return rc == SQLITE_OK && logged == moved;
}
