/*
 * Turns a QSqlError into a fixed Chinese phrase by testing its native code and texts in turn; the
 * first match wins, and the driver's text is not passed on.
 */
#include "core/dbfailure.h"

QString DbFailure::cause(const QSqlError &error)
{
    const QString text = error.databaseText() + QLatin1Char(' ') + error.driverText();
    // SQLite gives plain result numbers and PostgreSQL five-character SQLSTATEs, so short codes
    // are compared whole: "5" must not match 57014.
    const QString code = error.nativeErrorCode();
    if (error.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08"))
        || text.contains(QLatin1String("terminating connection"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("server closed the connection"), Qt::CaseInsensitive))
        return QStringLiteral("与数据库的连接断开了");
    // SQLite: 8 read-only, 5/6 busy or locked; PostgreSQL: 25006 read-only transaction
    if (code == QLatin1String("8") || code == QLatin1String("25006")
        || text.contains(QLatin1String("readonly"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("read-only"), Qt::CaseInsensitive))
        return QStringLiteral("数据库是只读的，不能写入");
    if (code == QLatin1String("5") || code == QLatin1String("6")
        || text.contains(QLatin1String("database is locked"), Qt::CaseInsensitive))
        return QStringLiteral("数据库正被另一个程序占用，请稍后再试");
    if (code == QLatin1String("22001") || text.contains(QLatin1String("too long"), Qt::CaseInsensitive))
        return QStringLiteral("内容超出了字段的长度");
    // What no test recognises ends here, such as a plain unique violation (23505).
    return QStringLiteral("数据库拒绝了这次写入");
}
