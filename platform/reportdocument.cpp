/*
 * Takes a report from its template to the printer, a PDF, pictures or a workbook. load() or
 * setTemplate() supplies the template, prepare() lays the pages out into m_prepared, and the
 * output methods call prepare() themselves when that has not been done. m_loaded and m_prepareDone
 * track the two stages, and a newly set template resets the second, so its pages are laid out
 * afresh.
 */
#include "platform/reportdocument.h"
#include "core/data/apppaths.h"
#include "app/helpers/services.h"
#include "platform/reportexport.h"
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

ReportDocument::ReportDocument() = default;
ReportDocument::~ReportDocument() = default;

QString ReportDocument::programTemplate(const QString &relative) { return AppPaths::inPrograms(relative); }

// Returns false so that callers can report and leave in one statement. The text is also kept for
// errorString() and for a later prepare().
bool ReportDocument::fail(const QString &text, QWidget *parent)
{
    m_error = text;
    Services::notice(text, QStringLiteral("提示"), parent, QMessageBox::Warning);
    return false;
}

bool ReportDocument::load(const QString &templatePath, QWidget *parent)
{
    // Everything is reset before reading, so a failed load leaves neither the previous template
    // nor its pages behind. m_path still names the file that was tried.
    m_loaded = m_prepareDone = false;
    m_prepared = {};
    m_template = {};
    m_path = Report::templateFileName(templatePath);
    m_error.clear();
    DbError error;
    if (!m_template.load(m_path, &error)) {
        m_template = {};
        return fail(error.message(), parent);
    }
    m_loaded = true;
    return true;
}

// The path matters even though nothing is read from it here: prepare() passes its folder to
// Report::prepare and uses its file name in messages.
void ReportDocument::setTemplate(const Report::Template &t, const QString &path)
{
    m_template = t;
    m_path = path;
    m_loaded = true;
    m_prepareDone = false;
    m_prepared = {};
}

bool ReportDocument::prepare(QWidget *parent)
{
    // Cleared first, so a failed run leaves it false and the next output tries again.
    m_prepareDone = false;
    // After a failed load this repeats the load's own message; the general text is for a document
    // that was given no template.
    if (!m_loaded)
        return fail(m_error.isEmpty() ? QStringLiteral("没有载入报表模板") : m_error, parent);
    DbError error;
    Report::DataSource &src = m_source ? *m_source : static_cast<Report::DataSource &>(m_database);
    if (!Report::prepare(m_template, QFileInfo(m_path).absolutePath(), src, Services::today(), &m_prepared, &error))
        return fail(QStringLiteral("报表“%1”无法生成：%2").arg(QFileInfo(m_path).fileName(), error.message()), parent);
    m_prepareDone = true;
    return true;
}

bool ReportDocument::print(QWidget *parent)
{
    if (!m_prepareDone && !prepare(parent))
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(Report::pageLayout(m_prepared.page));
    QPrintDialog dlg(&printer, parent);
    // The lower bound of 1 keeps the range valid, 1 to 1, for a report without pages.
    dlg.setMinMax(1, std::max(1, m_prepared.pageCount()));
    // Cancelling returns false without a message or an errorString().
    if (Services::execDialog(&dlg) != QDialog::Accepted)
        return false;
    int from = 0, to = -1;
    // The dialog counts pages from 1 and paintPages from 0, so pages 2 to 4 become 1 to 3. Without
    // a chosen range, 0 and -1 are passed.
    if (printer.printRange() == QPrinter::PageRange)
        from = printer.fromPage() - 1, to = printer.toPage() - 1;
    Report::paintPages(&printer, m_prepared, from, to);
    return true;
}

bool ReportDocument::exportPdf(const QString &path, QWidget *parent)
{
    if (!m_prepareDone && !prepare(parent))
        return false;
    DbError error;
    if (!Report::writePdf(m_prepared, path, &error))
        return fail(error.message(), parent);
    return true;
}

bool ReportDocument::exportPictures(const QString &path, const char *format, QWidget *parent)
{
    if (!m_prepareDone && !prepare(parent))
        return false;
    DbError error;
    if (!Report::writePictures(m_prepared, path, format, 150, nullptr, &error))
        return fail(error.message(), parent);
    return true;
}

bool ReportDocument::exportSpreadsheet(const QString &path, QWidget *parent)
{
    if (!m_prepareDone && !prepare(parent))
        return false;
    DbError error;
    if (!Report::writeWorkbook(m_prepared, path, &error))
        return fail(error.message(), parent);
    Services::openFile(path);
    return true;
}

bool Report::writePdf(const PreparedReport &r, const QString &path, DbError *error)
{
    QPdfWriter pdf(path);
    pdf.setPageLayout(pageLayout(r.page));
    pdf.setCreator(QStringLiteral("产品报价管理系统"));
    pdf.setResolution(600);
    {
        // The block ends the painter, which completes the PDF, before success is returned.
        QPainter p;
        if (!p.begin(&pdf)) {
            if (error)
                *error = DbError::file(QStringLiteral("无法写入文件“%1”").arg(QDir::toNativeSeparators(path)));
            return false;
        }
        // The last argument is dots per millimetre: 600 / 25.4 is about 23.6.
        paintPages(&p, &pdf, r, pdf.resolution() / 25.4);
    }
    return true;
}
