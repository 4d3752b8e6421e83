#include "core/dberror.h"

QString DbErrorCause(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    const QString text = (error.databaseText() + QLatin1Char(' ') + error.driverText()).toLower();
    if (code.size() == 5) {
        // PostgreSQL: the SQLSTATE
        if (code == QLatin1String("23505"))
            return DbErrorText::Duplicate;
        if (code == QLatin1String("22001"))
            return DbErrorText::TooLong;
        if (code == QLatin1String("40P01") || code == QLatin1String("55P03") || code == QLatin1String("40001"))
            return DbErrorText::Busy;
        if (code == QLatin1String("25006"))
            return DbErrorText::ReadOnly;
        if (code == QLatin1String("53100"))
            return DbErrorText::DiskFull;
        if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")))
            return DbErrorText::Disconnected;
        return DbErrorText::Other;
    } else if (!code.isEmpty()) {
        // SQLite: the extended result code; its low byte is the primary one
        bool isNumber = false;
        const int extended = code.toInt(&isNumber);
        switch (isNumber ? extended & 0xFF : -1) {
        case 19:   // CONSTRAINT
            if (extended == 2067 || extended == 1555)
                return DbErrorText::Duplicate;
            break;
        case 5:    // BUSY
        case 6:    // LOCKED
            return DbErrorText::Busy;
        case 8:    // READONLY
            return DbErrorText::ReadOnly;
        case 13:   // FULL
            return DbErrorText::DiskFull;
        case 14:   // CANTOPEN
            return DbErrorText::Disconnected;
        default:
            break;
        }
        // (Qt's SQLite driver marks failed statements as connection errors)
        return DbErrorText::Other;
    }
    // no code: the driver's own failure, such as a lost connection
    if (error.type() == QSqlError::ConnectionError || text.contains(QLatin1String("server closed the connection"))
        || text.contains(QLatin1String("no connection")))
        return DbErrorText::Disconnected;
    return DbErrorText::Other;
}
