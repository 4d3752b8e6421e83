#pragma once
#include "core/data/dberror.h"
#include <QString>

class QWidget;

// A failed operation in the operator's words: "<what>失败：<cause>", the cause from DbError,
// the driver's text under the details.
namespace DbFailure {
void show(const QString &what, const DbError &error, QWidget *parent = nullptr);
}
