#include "core/files/attachments.h"
#include "core/data/apppaths.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Folders of the program folder that hold the program's own files, never attachments.
const char *const OwnFolders[] = {"dat", "backup", "report", "data", "导入模板", "操作说明"};

bool isOwnFolder(const QString &name)
{
    for (const char *own : OwnFolders)
        if (name.compare(QString::fromUtf8(own), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Marks that turn the reading order of what follows them (LRM, RLM, ALM, the embeddings,
// overrides and isolates).
bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString canonicalRoot() { return QDir(AppPaths::programFolder()).canonicalPath(); }

// `dir` (existing) is, links resolved, an attachment folder: right inside the program
// folder and none of its own.
bool isAttachmentFolder(const QString &dir)
{
    const QString root = canonicalRoot();
    const QFileInfo canonical(QFileInfo(dir).canonicalFilePath());
    return !root.isEmpty() && QFileInfo(dir).isDir() && canonical.absolutePath() == root
           && !isOwnFolder(canonical.fileName());
}

// The longest name of one folder or file the file system takes, in bytes.
constexpr int NameMax = 255;

std::function<void()> &beforeCreateHook()
{
    static std::function<void()> hook;
    return hook;
}

// `what` is 文件名 or 文件夹名.
QString tooLong(const QString &what, const QString &name, const QByteArray &bytes)
{
    return QStringLiteral("%1太长，文件没有复制：%2（%3 字节，系统允许的%1最多 %4 字节），请改用短一些的名字。")
        .arg(what, name)
        .arg(bytes.size())
        .arg(NameMax);
}

class Fd
{
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// One folder of the program folder, opened once: made when missing, never reached through a
// link planted in its place. The copies are created relative to it, so a folder swapped for
// a link while a copy runs cannot lead them elsewhere.
class TargetFolder
{
public:
    // `name` is one name, already made safe; `path` its full path for the messages.
    bool open(const QString &name, const QString &path, DbError *error)
    {
        m_path = path;
        const QByteArray bytes = QFile::encodeName(name);
        if (bytes.size() > NameMax)
            return fail(tooLong(QStringLiteral("文件夹名"), name, bytes), error);
        const Fd root(::open(QFile::encodeName(QDir::cleanPath(AppPaths::programFolder())).constData(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (root.get() < 0)
            return fail(QStringLiteral("无法打开程序文件夹 %1").arg(QDir::toNativeSeparators(AppPaths::programFolder())),
                        error);
        if (::mkdirat(root.get(), bytes.constData(), 0755) != 0 && errno != EEXIST)
            return fail(QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(path)), error);
        m_dir.reset(::openat(root.get(), bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (m_dir.get() < 0)   // a link or a file in its place
            return fail(QStringLiteral("文件夹名称不可用：%1").arg(QDir::toNativeSeparators(path)), error);
        return true;
    }

    enum class Made { Done, Exists, Failed };
    // Creates `name` in the folder, never through a link and never over a file that is
    // there, and copies `source` into it. Exists: the name is taken, nothing was written.
    Made copy(QFile &source, const QString &name, DbError *error)
    {
        const QByteArray bytes = QFile::encodeName(name);
        if (bytes.size() > NameMax) {
            fail(tooLong(QStringLiteral("文件名"), name, bytes), error);
            return Made::Failed;
        }
        if (const std::function<void()> &hook = beforeCreateHook())
            hook();
        Fd out(::openat(m_dir.get(), bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (out.get() < 0) {
            if (errno == EEXIST)
                return Made::Exists;
            fail(errno == ENAMETOOLONG ? tooLong(QStringLiteral("文件名"), name, bytes) : cannotCopy(source), error);
            return Made::Failed;
        }
        bool ok = source.seek(0);
        QByteArray block;
        while (ok && !source.atEnd()) {
            block = source.read(1 << 16);
            ok = !block.isEmpty();
            for (qsizetype done = 0; ok && done < block.size();) {
                const ssize_t n = ::write(out.get(), block.constData() + done, size_t(block.size() - done));
                if (n < 0 && errno == EINTR)
                    continue;
                ok = n > 0;
                done += n > 0 ? n : 0;
            }
        }
        ok = ::close(out.release()) == 0 && ok;
        // the folder that was opened must still be the one its path names, or the copy's
        // path would lead elsewhere
        ok = ok && stillInPlace();
        if (!ok) {
            ::unlinkat(m_dir.get(), bytes.constData(), 0);
            fail(stillInPlace()
                     ? cannotCopy(source)
                     : QStringLiteral("文件夹 %1 在复制时被替换，文件没有复制。").arg(QDir::toNativeSeparators(m_path)),
                 error);
            return Made::Failed;
        }
        return Made::Done;
    }

    // Removes a file (never a link or a folder) of that name from the folder.
    bool removeFile(const QString &name)
    {
        const QByteArray bytes = QFile::encodeName(name);
        struct stat st = {};
        return ::fstatat(m_dir.get(), bytes.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
               && ::unlinkat(m_dir.get(), bytes.constData(), 0) == 0;
    }

    QString pathOf(const QString &name) const { return QDir::toNativeSeparators(m_path + QLatin1Char('/') + name); }

private:
    bool stillInPlace() const
    {
        struct stat opened = {};
        struct stat named = {};
        return ::fstat(m_dir.get(), &opened) == 0 && ::lstat(QFile::encodeName(m_path).constData(), &named) == 0
               && S_ISDIR(named.st_mode) && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }
    QString cannotCopy(const QFile &source) const
    {
        return QStringLiteral("无法把文件 %1 复制到 %2")
            .arg(QDir::toNativeSeparators(source.fileName()), QDir::toNativeSeparators(m_path));
    }
    static bool fail(const QString &text, DbError *error)
    {
        if (error)
            *error = DbError::file(text);
        return false;
    }

    Fd m_dir;
    QString m_path;
};

// The source opened for reading; else our text.
bool openSource(QFile &file, DbError *error)
{
    if (QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly))
        return true;
    if (error)
        *error = DbError::file(QStringLiteral("找不到文件 %1").arg(QDir::toNativeSeparators(file.fileName())));
    return false;
}

// The name of `folder` inside the program folder: made safe, and never one of the program's own.
QString folderName(const QString &folder)
{
    QString safe = Attachments::safeName(folder);
    if (safe.isEmpty() || isOwnFolder(safe))
        safe.prepend(QLatin1Char('_'));
    return safe;
}
}

void Attachments::setBeforeCreateHook(std::function<void()> hook) { beforeCreateHook() = std::move(hook); }

QString Attachments::safeName(const QString &text)
{
    QString out;
    out.reserve(text.size());
    int dots = 0;   // the dots of the run being read, not yet written
    auto flushDots = [&] {
        out += dots >= 2 ? QStringLiteral("_") : QString(dots, QLatin1Char('.'));
        dots = 0;
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            ++dots;
            continue;
        }
        flushDots();
        if (isBidiControl(c))
            continue;
        const bool bad = c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
        out += bad ? QLatin1Char('_') : c;
    }
    flushDots();
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    return out;
}

QString Attachments::datedFolder(const QDate &day, const QString &code, const QString &name)
{
    return day.toString(QStringLiteral("yyyyMM")) + QLatin1Char('_') + safeName(code) + QLatin1Char('_') + safeName(name);
}

QString Attachments::copyInto(const QString &source, const QString &folder, const QDateTime &at, DbError *error)
{
    QFile from(source);
    if (!openSource(from, error))
        return QString();
    const QString name = at.toString(QStringLiteral("yyyyMMddHHmmss")) + safeName(QFileInfo(source).fileName());
    if (const QByteArray bytes = QFile::encodeName(name); bytes.size() > NameMax) {   // said before a folder is made
        if (error)
            *error = DbError::file(tooLong(QStringLiteral("文件名"), name, bytes));
        return QString();
    }
    TargetFolder dir;
    if (!dir.open(folderName(folder), folderPath(folder), error))
        return QString();
    TargetFolder::Made made = dir.copy(from, name, error);
    // a copy of the same second is replaced; anything else of that name stays
    if (made == TargetFolder::Made::Exists && dir.removeFile(name))
        made = dir.copy(from, name, error);
    if (made == TargetFolder::Made::Exists && error)
        *error = DbError::file(QStringLiteral("无法替换已有的文件 %1").arg(dir.pathOf(name)));
    return made == TargetFolder::Made::Done ? dir.pathOf(name) : QString();
}

QString Attachments::folderPath(const QString &folder)
{
    return QDir::cleanPath(QDir::cleanPath(AppPaths::programFolder()) + QLatin1Char('/') + folderName(folder));
}

QString Attachments::copyBeside(const QString &source, const QString &folder, DbError *error)
{
    QFile from(source);
    if (!openSource(from, error))
        return QString();
    QString name = safeName(QFileInfo(source).fileName());
    if (name.isEmpty())
        name = QStringLiteral("_");
    const QFileInfo named(name);
    const QString base = named.completeBaseName();
    const QString suffix = named.suffix().isEmpty() ? QString() : QLatin1Char('.') + named.suffix();
    TargetFolder dir;
    if (!dir.open(folderName(folder), folderPath(folder), error))
        return QString();
    for (int n = 2; n < 100000; ++n) {
        switch (dir.copy(from, name, error)) {
        case TargetFolder::Made::Done:
            return dir.pathOf(name);
        case TargetFolder::Made::Failed:
            return QString();
        case TargetFolder::Made::Exists:
            break;
        }
        name = base + QStringLiteral(" (%1)").arg(n) + suffix;
    }
    if (error)
        *error = DbError::file(
            QStringLiteral("文件夹 %1 里同名的文件太多，文件没有复制。").arg(QDir::toNativeSeparators(folderPath(folder))));
    return QString();
}

bool Attachments::isStored(const QString &path)
{
    const QFileInfo file(QDir::fromNativeSeparators(path));
    if (path.isEmpty() || file.isSymLink() || !file.isFile())
        return false;
    const QFileInfo canonical(file.canonicalFilePath());
    return isAttachmentFolder(canonical.absolutePath());
}
