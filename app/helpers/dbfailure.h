#pragma once
#include <QSqlError>
#include <QString>

class QWidget;

// A failed statement in the operator's words: the cause (locked, read-only, too long,
// duplicate, connection lost) in our text; only an unknown cause carries the driver's text,
// as the details after ours.
namespace DbFailure {
QString cause(const QSqlError &error);
// "<what>失败：<cause>" in the standard error box.
void show(const QString &what, const QSqlError &error, QWidget *parent = nullptr);
}
