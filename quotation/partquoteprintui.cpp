/*
 * Prints a quotation in two steps, first staging its data with both database connections and then
 * previewing a report template, and opens the designer on such templates. Both uses resolve the
 * template name through templatePath.
 */
#include "quotation/partquoteprintui.h"
#include "app/helpers/dbfailure.h"
#include "app/helpers/services.h"
#include "core/quotation/partquoteprint.h"
#include "core/data/tdbhouse.h"
#include "platform/reportengine.h"
#include <QFileInfo>

QString PartQuotePrintUi::templatePath(const QString &templateRelative)
{
    QString rel = templateRelative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));   // "report\sdg.rmf" as the menus name it
    return ReportEngine::programTemplate(rel);
}

void PartQuotePrintUi::print(QWidget *parent, const PartQuotePrint::Input &quotation, const QString &templateRelative,
                             PartQuotePrint::Form form)
{
    PartQuotePrint staging(dbhouse->adoacccon(), dbhouse->bdado());
    // Only a Staged result reaches the report engine; each other listed result shows its message
    // and returns, so a failed staging never leads to a preview.
    switch (staging.stage(quotation, form)) {
    case PartQuotePrint::Result::Staged:
        break;
    case PartQuotePrint::Result::NoProductCode:
        Services::info(staging.lastError(), parent);
        return;
    case PartQuotePrint::Result::BadNumber:
        Services::error(staging.lastError(), parent);
        return;
    case PartQuotePrint::Result::Failed:
        DbFailure::show(QStringLiteral("打印"), staging.lastDbError(), parent);
        return;
    }
    ReportEngine engine;
    if (engine.load(templatePath(templateRelative), parent))   // a missing file is named
        engine.preview(parent);
}

void PartQuotePrintUi::DesignQuotationTemplate(QWidget *parent, const QString &templateRelative)
{
    ReportEngine engine;
    const QString path = Report::templateFileName(templatePath(templateRelative));
    // The existence test keeps two cases apart: a file that fails to load is not replaced, while a
    // missing one starts as an empty template given that path.
    if (QFileInfo::exists(path)) {
        if (!engine.load(path, parent))
            return;   // not a template: said by the load, the file is left alone
    } else {
        engine.setTemplate({}, path);
    }
    engine.design(parent);
}
