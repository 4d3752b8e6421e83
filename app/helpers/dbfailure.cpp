/*
 * Puts the name of the failed action before the error's message and keeps its details.
 */
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"

void DbFailure::show(const QString &what, const DbError &error, QWidget *parent)
{
    Services::dbError(DbError::failure(QStringLiteral("%1失败：%2").arg(what, error.message()), error.details()), parent);
}
