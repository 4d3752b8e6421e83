#include "core/files/attachments.h"
#include "core/data/apppaths.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// The source is a file and the target folder exists (made when missing); else our text.
bool sourceAndFolder(const QFileInfo &from, const QString &dir, QString *error)
{
    QString text;
    if (!from.isFile())
        text = QStringLiteral("找不到文件 %1").arg(QDir::toNativeSeparators(from.filePath()));
    else if (!QDir().mkpath(dir))
        text = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(dir));
    if (error && !text.isEmpty())
        *error = text;
    return text.isEmpty();
}
}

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

QString Attachments::copyInto(const QString &source, const QString &folder, const QDateTime &at, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return QString();
    };
    const QFileInfo from(source);
    if (!from.isFile())
        return fail(QStringLiteral("找不到文件 %1").arg(QDir::toNativeSeparators(source)));
    const QString root = QDir::cleanPath(AppPaths::programFolder());
    const QString dir = folderPath(folder);
    const QString target =
        dir + QLatin1Char('/') + at.toString(QStringLiteral("yyyyMMddHHmmss")) + safeName(from.fileName());
    // the names were made safe; this only guards against a mistake in doing so
    if (!target.startsWith(root + QLatin1Char('/')) || QFileInfo(target).absolutePath() != dir)
        return fail(QStringLiteral("文件夹名称不可用：%1").arg(folder));
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(dir)));
    if (!isAttachmentFolder(dir))   // a link planted in its place leads elsewhere
        return fail(QStringLiteral("文件夹名称不可用：%1").arg(folder));
    if (QFileInfo::exists(target) && !isStored(target))
        return fail(QStringLiteral("无法替换已有的文件 %1").arg(QDir::toNativeSeparators(target)));
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return fail(QStringLiteral("无法替换已有的文件 %1").arg(QDir::toNativeSeparators(target)));
    if (!QFile::copy(source, target))
        return fail(
            QStringLiteral("无法把文件 %1 复制到 %2").arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(dir)));
    return QDir::toNativeSeparators(target);
}

QString Attachments::folderPath(const QString &folder)
{
    QString safe = safeName(folder);
    if (safe.isEmpty() || isOwnFolder(safe))
        safe.prepend(QLatin1Char('_'));
    return QDir::cleanPath(QDir::cleanPath(AppPaths::programFolder()) + QLatin1Char('/') + safe);
}

QString Attachments::copyBeside(const QString &source, const QString &folder, QString *error)
{
    const QFileInfo from(source);
    const QString dir = folderPath(folder);
    if (!sourceAndFolder(from, dir, error))
        return QString();
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return QString();
    };
    QString name = safeName(from.fileName());
    if (name.isEmpty())
        name = QStringLiteral("_");
    const QFileInfo named(name);
    const QString base = named.completeBaseName();
    const QString suffix = named.suffix().isEmpty() ? QString() : QLatin1Char('.') + named.suffix();
    if (!isAttachmentFolder(dir))   // a link planted in its place leads elsewhere
        return fail(QStringLiteral("文件夹名称不可用：%1").arg(folder));
    QString target = dir + QLatin1Char('/') + name;
    for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++n)
        target = dir + QLatin1Char('/') + base + QStringLiteral(" (%1)").arg(n) + suffix;
    if (!QFile::copy(source, target))
        return fail(
            QStringLiteral("无法把文件 %1 复制到 %2").arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(dir)));
    return QDir::toNativeSeparators(target);
}

bool Attachments::isStored(const QString &path)
{
    const QFileInfo file(QDir::fromNativeSeparators(path));
    if (path.isEmpty() || file.isSymLink() || !file.isFile())
        return false;
    const QFileInfo canonical(file.canonicalFilePath());
    return isAttachmentFolder(canonical.absolutePath());
}
