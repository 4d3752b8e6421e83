/*
 * Builds the closing message line by line, leaving out optional lines that have nothing to report.
 */
#include "core/files/importtext.h"
#include "core/files/importwriter.h"
#include <QStringList>

namespace {
const int ListedFailures = 10;
}

QString ImportText::summary(const ImportResult &r)
{
    QStringList lines;
    lines << (r.cancelled ? Cancelled.arg(r.lastRow).arg(r.rows).arg(r.added).arg(r.updated).arg(r.skipped)
                          : Done.arg(r.added).arg(r.updated).arg(r.skipped));
    if (r.imported > 0 || r.cancelled)
        lines << (r.cancelled ? KeptAfterCancel : Kept).arg(r.imported);
    if (r.notNumbers > 0)
        lines << NotNumbers.arg(r.notNumbers);
    const int shown = qMin(ListedFailures, int(r.failed.size()));
    // The cause is filled in last, so a %1 inside its own text is not taken for a place to fill.
    for (int i = 0; i < shown; ++i)
        lines << RowFailed.arg(r.failed[i].first).arg(r.failed[i].second);
    // With 13 failures, 10 are listed and this line counts the other 3.
    if (r.failed.size() > shown)
        lines << MoreFailed.arg(r.failed.size() - shown);
    return lines.join(QLatin1Char('\n'));
}
