#pragma once
#include <QSqlError>
#include <QString>

// What stopped a database write, in the operator's words; the driver's own text never
// becomes the message.
namespace DbFailure {
// "与数据库的连接断开了" and the like, for a message that names what was not saved.
QString cause(const QSqlError &error);
}
