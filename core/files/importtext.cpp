#include "core/files/importtext.h"
#include <QStringList>

namespace {
const int ListedFailures = 10;
}

QString ImportText::rowsFailed(int written, const QList<std::pair<int, QString>> &failed)
{
    QStringList lines;
    for (qsizetype i = 0; i < failed.size() && i < ListedFailures; ++i)
        lines << RowFailed.arg(failed[i].first).arg(failed[i].second);
    if (failed.size() > ListedFailures)
        lines << QStringLiteral("……");
    return RowsFailed.arg(written).arg(failed.size()).arg(lines.join(QLatin1Char('\n')));
}
