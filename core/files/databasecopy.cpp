#include "core/files/databasecopy.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace {
using Result = DatabaseCopy::Result;

QString native(const QString &path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

// One raw connection, closed when it goes out of scope.
class Connection
{
public:
    Connection(const QString &file, bool create)
    {
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        m_rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, nullptr);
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

// Copies every page of `from` into `to` in one step, so it is one snapshot and one write.
bool copyPages(const Connection &from, const Connection &to, QString *details)
{
    sqlite3_backup *b = sqlite3_backup_init(to.get(), "main", from.get(), "main");
    if (!b) {
        *details = to.error();
        return false;
    }
    const int step = sqlite3_backup_step(b, -1);
    const int finish = sqlite3_backup_finish(b);
    if (step == SQLITE_DONE && finish == SQLITE_OK)
        return true;
    *details = QString::fromUtf8(sqlite3_errstr(step != SQLITE_DONE ? step : finish));
    return false;
}

// A scratch copy as one file in rollback mode, so nothing beside it belongs to it.
bool singleFile(const Connection &c) { return c.text("PRAGMA journal_mode = DELETE") == QLatin1String("delete"); }

Result failed(const QString &message, const QString &details) { return {false, message, details}; }
}

Result DatabaseCopy::snapshot(const QString &from, const QString &to)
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
        if (!copyPages(source, target, &details))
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
