#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"

namespace {
enum class Cause { Locked, ReadOnly, TooLong, Duplicate, ConnectionLost, Other };

Cause classify(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    bool numeric = false;
    const int sqlite = code.toInt(&numeric) & 0xff;   // extended codes keep the primary one in the low byte
    if (numeric && code.size() < 5) {   // PostgreSQL's SQLSTATE has five characters
        switch (sqlite) {
        case 5:   // SQLITE_BUSY
        case 6:   // SQLITE_LOCKED
            return Cause::Locked;
        case 8:   // SQLITE_READONLY
            return Cause::ReadOnly;
        case 18:  // SQLITE_TOOBIG
            return Cause::TooLong;
        case 19:  // SQLITE_CONSTRAINT
            if (e.databaseText().contains(QLatin1String("UNIQUE")))
                return Cause::Duplicate;
            break;
        default:
            break;
        }
        return Cause::Other;
    }
    // PostgreSQL: the SQLSTATE
    if (code == QLatin1String("55P03") || code == QLatin1String("40P01") || code == QLatin1String("57014"))
        return Cause::Locked;
    if (code == QLatin1String("25006") || code == QLatin1String("42501"))
        return Cause::ReadOnly;
    if (code == QLatin1String("22001"))
        return Cause::TooLong;
    if (code == QLatin1String("23505"))
        return Cause::Duplicate;
    if (code.startsWith(QLatin1String("08")) || e.type() == QSqlError::ConnectionError)
        return Cause::ConnectionLost;
    return Cause::Other;
}
}

QString DbFailure::cause(const QSqlError &error)
{
    switch (classify(error)) {
    case Cause::Locked:
        return QStringLiteral("数据库正被其他用户或程序锁定，请稍后再试");
    case Cause::ReadOnly:
        return QStringLiteral("数据库是只读的，不能写入");
    case Cause::TooLong:
        return QStringLiteral("内容超过了字段允许的长度");
    case Cause::Duplicate:
        return QStringLiteral("与已有的记录重复");
    case Cause::ConnectionLost:
        return QStringLiteral("与数据库的连接已断开");
    case Cause::Other:
        break;
    }
    const QString details = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return details.trimmed().isEmpty() ? QStringLiteral("数据库出错")
                                       : QStringLiteral("数据库出错\n详细信息：%1").arg(details.trimmed());
}

void DbFailure::show(const QString &what, const QSqlError &error, QWidget *parent)
{
    Services::error(QStringLiteral("%1失败：%2").arg(what, cause(error)), parent);
}
