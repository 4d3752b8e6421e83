#pragma once
#include "app/helpers/tlistgrid.h"
#include <QStringList>

// The member columns as the member and birthday lists show them, in their order; `without`
// leaves fields out.
QList<TGridColumn> MemberGridColumns(const QStringList &without = {});
