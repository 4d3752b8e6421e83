/*
 * Runs the two modal windows of a report: the preview, which opens only after the report could be
 * prepared, and the designer, after which the template file is read back into the engine.
 */
#include "platform/reportengine.h"
#include "app/helpers/services.h"
#include "platform/treportdesigner.h"
#include "platform/treportpreview.h"
#include <QDir>
#include <QFileInfo>

bool ReportEngine::preview(QWidget *parent)
{
    if (!ensurePrepared(parent))
        return false;
    TReportPreview dlg(this, parent);
    Services::execDialog(&dlg);
    return true;
}

void ReportEngine::design(QWidget *parent)
{
    const QString path = templatePath();
    if (!path.isEmpty() && !QFileInfo::exists(path))
        Services::notice(QStringLiteral("报表模板文件“%1”不存在，将从空白模板开始设计，保存后即用此文件名。")
                             .arg(QDir::toNativeSeparators(path)),
                         QStringLiteral("提示"), parent);
    TReportDesigner dlg(parent);
    dlg.setDataSource(dataSource());
    if (!dlg.openTemplate(path))
        return;   // not a template: refused with a message, nothing opens
    Services::execDialog(&dlg);
    // what the designer saved is what the next print reads
    if (QFileInfo::exists(path)) {
        // Read into a local first: a file that fails to load leaves the engine's present template
        // and path as they were.
        Report::Template t;
        if (t.load(path, nullptr))
            setTemplate(t, path);
    }
}
