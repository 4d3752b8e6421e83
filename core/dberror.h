#pragma once
#include <QSqlError>
#include <QString>

// The cause of a failed database statement in the operator's words, for the message that
// names it (the engine's own text is never shown).
QString DbErrorCause(const QSqlError &error);

namespace DbErrorText {
inline const QString Duplicate = QStringLiteral("存在相同记录！");
inline const QString Disconnected = QStringLiteral("与数据库的连接已断开，请检查网络或数据库服务器后重试。");
inline const QString Busy = QStringLiteral("数据正被另一台电脑修改，请稍后再试。");
inline const QString ReadOnly = QStringLiteral("数据库是只读的，无法写入。");
inline const QString TooLong = QStringLiteral("输入的内容过长，超出了数据库字段的长度。");
inline const QString DiskFull = QStringLiteral("数据库所在的磁盘已满。");
inline const QString Other = QStringLiteral("数据库写入失败。");
}
