/*
 * Shows prepared report pages in a print preview widget and sends the same pages to a printer or
 * to PDF, picture and spreadsheet files. The widget asks for its content through paintRequested,
 * so a change to the report becomes visible only after the engine has prepared again and refresh()
 * has run. The navigation buttons and the page box go through goToPage, and previewChanged brings
 * the box back in step with the widget. The engine is a borrowed pointer, read from the
 * constructor onwards, and must outlive the dialog.
 */
#include "platform/treportpreview.h"
#include "platform/reportpagesetup.h"
#include "platform/reportdocument.h"
#include "app/helpers/accessiblenames.h"
#include "app/helpers/gridexport.h"
#include "app/helpers/services.h"
#include "ui_treportpreview.h"
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>

namespace {
const QString FitPage = QStringLiteral("整页");
const QString FitWidth = QStringLiteral("页宽");
}

TReportPreview::TReportPreview(ReportDocument *engine, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TReportPreview>()), m_engine(engine), m_printer(QPrinter::ScreenResolution)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Full page puts the painter's origin at the paper corner instead of the margin corner.
    // printReport sets the same, so both draw in the same coordinates.
    m_printer.setFullPage(true);
    m_printer.setPageLayout(Report::pageLayout(engine->prepared().page));
    m_view = new QPrintPreviewWidget(&m_printer, ui->pageArea);
    m_view->setObjectName(QStringLiteral("previewWidget"));
    m_view->setAccessibleName(QStringLiteral("预览页面"));
    ui->pageLayout->addWidget(m_view);
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &TReportPreview::paintRequested);

    ui->cbZoom->addItems({FitPage, FitWidth, QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                          QStringLiteral("150%"), QStringLiteral("200%")});
    ui->cbZoom->setCurrentIndex(1);
    ui->cbZoom->setAccessibleName(QStringLiteral("缩放"));
    NameComboTexts(this);
    connect(ui->cbZoom, &QComboBox::textActivated, this, &TReportPreview::setZoomText);
    connect(ui->btnFirst, &QToolButton::clicked, this, [this] { goToPage(1); });
    connect(ui->btnPrev, &QToolButton::clicked, this, [this] { goToPage(currentPage() - 1); });
    connect(ui->btnNext, &QToolButton::clicked, this, [this] { goToPage(currentPage() + 1); });
    connect(ui->btnLast, &QToolButton::clicked, this, [this] { goToPage(pageCount()); });
    // The comparison ignores a value the view already shows, so the box cannot start a needless
    // page change.
    connect(ui->spPage, &QSpinBox::valueChanged, this, [this](int p) {
        if (p != currentPage())
            goToPage(p);
    });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, [this] {
        // Without the blocker a shrinking report would navigate from here: with 7 in the box and 3
        // pages left, setMaximum cuts the value to 3 and emits valueChanged.
        const QSignalBlocker b(ui->spPage);
        ui->spPage->setMaximum(std::max(1, pageCount()));
        ui->spPage->setValue(currentPage());
        ui->lblPages->setText(QStringLiteral("页 共 %1 页").arg(pageCount()));
    });
    connect(ui->btnPrint, &QToolButton::clicked, this, &TReportPreview::printReport);
    connect(ui->btnPageSetup, &QToolButton::clicked, this, &TReportPreview::pageSetup);
    connect(ui->btnPdf, &QToolButton::clicked, this, &TReportPreview::savePdf);
    connect(ui->btnJpeg, &QToolButton::clicked, this, [this] { savePictures("JPG"); });
    connect(ui->btnBmp, &QToolButton::clicked, this, [this] { savePictures("BMP"); });
    connect(ui->btnXls, &QToolButton::clicked, this, &TReportPreview::saveSpreadsheet);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    // textActivated fires only when the user picks an entry, so the preselected page width has to
    // be applied here.
    m_view->fitToWidth();
    m_view->updatePreview();
}

TReportPreview::~TReportPreview() = default;

int TReportPreview::pageCount() const { return m_view->pageCount(); }

int TReportPreview::currentPage() const { return m_view->currentPage(); }

void TReportPreview::goToPage(int page)
{
    // Next on page 5 of 5 asks for 6 and stays at 5; Previous on page 1 asks for 0 and stays at 1.
    // With no pages the upper bound is raised to 1, because std::clamp needs low <= high.
    page = std::clamp(page, 1, std::max(1, pageCount()));
    m_view->setCurrentPage(page);
    const QSignalBlocker b(ui->spPage);
    ui->spPage->setValue(page);
}

void TReportPreview::setZoomText(const QString &text)
{
    if (text == FitPage) {
        m_view->fitInView();
    } else if (text == FitWidth) {
        m_view->fitToWidth();
    } else {
        QString t = text;
        t.remove(QLatin1Char('%'));
        bool ok = false;
        const double pct = t.trimmed().toDouble(&ok);
        // "75%" loses its sign, parses as 75 and gives the factor 0.75. Text that is no number or
        // lies outside 10 to 800 leaves the zoom as it was.
        if (ok && pct >= 10 && pct <= 800) {
            m_view->setZoomMode(QPrintPreviewWidget::CustomZoom);
            m_view->setZoomFactor(pct / 100.0);
        }
    }
}

void TReportPreview::paintRequested(QPrinter *printer) { Report::paintPages(printer, m_engine->prepared()); }

void TReportPreview::refresh()
{
    // The layout must be set first, since updatePreview() has the pages painted again on
    // m_printer.
    m_printer.setPageLayout(Report::pageLayout(m_engine->prepared().page));
    m_view->updatePreview();
}

void TReportPreview::printReport()
{
    // A separate printer keeps the choices made in the print dialog away from m_printer, which
    // serves the preview at screen resolution.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(Report::pageLayout(m_engine->prepared().page));
    printer.setFromTo(1, pageCount());
    QPrintDialog dlg(&printer, this);
    dlg.setMinMax(1, std::max(1, pageCount()));
    if (Services::execDialog(&dlg) != QDialog::Accepted)
        return;
    // paintPages counts from 0, the printer and the view from 1: pages 2 to 4 become 1 to 3, and
    // current page 5 becomes 4 to 4. The pair 0 and -1 stays when no range was chosen.
    int from = 0, to = -1;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage() - 1;
        to = printer.toPage() - 1;
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = currentPage() - 1;
    }
    Report::paintPages(&printer, m_engine->prepared(), from, to);
}

void TReportPreview::pageSetup()
{
    const Report::PageSetup old = m_engine->reportTemplate().page;
    // the new page applies to this preview; the template file is changed only by the designer
    if (!Report::askPageSetup(this, m_engine->reportTemplate().page))
        return;
    // A failed prepare puts the old page back and prepares again, so the template and the prepared
    // pages agree before refresh() reads them.
    if (!m_engine->prepare(this)) {
        m_engine->reportTemplate().page = old;
        m_engine->prepare(this);
    }
    refresh();
}

void TReportPreview::savePdf()
{
    // Only the last suffix is dropped, so a template named a.b.c proposes a.b.pdf.
    const QString base = QFileInfo(m_engine->templatePath()).completeBaseName();
    const QString path = Services::saveFileName(this, QStringLiteral("存为PDF"), base + QStringLiteral(".pdf"),
                                                QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    m_engine->exportPdf(path, this);
}

void TReportPreview::savePictures(const QByteArray &format)
{
    const bool jpeg = format == "JPG";
    const QString base = QFileInfo(m_engine->templatePath()).completeBaseName();
    QString path =
        Services::saveFileName(this, jpeg ? QStringLiteral("存为JPEG图片") : QStringLiteral("存为BMP图片"),
                               base + (jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp")),
                               jpeg ? QStringLiteral("JPEG 图片 (*.jpg *.jpeg)") : QStringLiteral("BMP 图片 (*.bmp)"));
    if (path.isEmpty())
        return;
    // A suffix typed by the user is kept; a bare name such as "report" becomes "report.jpg" or
    // "report.bmp".
    if (QFileInfo(path).suffix().isEmpty())
        path += jpeg ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
    m_engine->exportPictures(path, format.constData(), this);
}

void TReportPreview::saveSpreadsheet()
{
    const QString base = QFileInfo(m_engine->templatePath()).completeBaseName();
    QString path = Services::saveFileName(this, QStringLiteral("存为Excel"), base + QStringLiteral(".xlsx"),
                                          QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return;
    path = WorkbookFileName(path, QStringLiteral("xlsx"));
    // The question concerns the path after WorkbookFileName, which is the one written; answering
    // no leaves the existing file alone.
    if (QFileInfo::exists(path) && !Services::ask(GridExportText::ExcelOverwrite, QStringLiteral("询问"), this))
        return;
    m_engine->exportSpreadsheet(path, this);
}
