/*
 * Lets the user change a report's paper, orientation and margins by passing them through a printer
 * object that the dialog edits; a cancelled dialog leaves the caller's page untouched.
 */
#include "platform/reportpagesetup.h"
#include "app/helpers/services.h"
#include <QPageSetupDialog>
#include <QPrinter>

bool Report::askPageSetup(QWidget *parent, PageSetup &page)
{
    QPrinter printer(QPrinter::HighResolution);
    QPageLayout layout = pageLayout(page);
    // pageLayout() gives zero margins, so the page's own are put on here.
    layout.setMargins(QMarginsF(page.left, page.top, page.right, page.bottom));
    printer.setPageLayout(layout);
    QPageSetupDialog dlg(&printer, parent);
    if (Services::execDialog(&dlg) != QDialog::Accepted)
        return false;
    const QPageLayout nl = printer.pageLayout();
    const QSizeF size = nl.pageSize().size(QPageSize::Millimeter);
    const QMarginsF m = nl.margins(QPageLayout::Millimeter);
    page.landscape = nl.orientation() == QPageLayout::Landscape;
    // The paper size is portrait, so landscape swaps the sides: 210 x 297 is stored as 297 wide,
    // 210 high.
    page.width = page.landscape ? size.height() : size.width();
    page.height = page.landscape ? size.width() : size.height();
    page.left = m.left(), page.top = m.top(), page.right = m.right(), page.bottom = m.bottom();
    return true;
}
