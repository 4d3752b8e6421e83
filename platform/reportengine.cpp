#include "platform/reportengine.h"
#include "core/data/apppaths.h"
#include "app/helpers/services.h"
#include "platform/reportexport.h"
#include "platform/treportdesigner.h"
#include "platform/treportpreview.h"
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

ReportEngine::ReportEngine() = default;
ReportEngine::~ReportEngine() = default;

QString ReportEngine::programTemplate(const QString &relative) { return AppPaths::inPrograms(relative); }

bool ReportEngine::fail(const QString &text, QWidget *parent)
{
    m_error = text;
    Services::notice(text, QStringLiteral("提示"), parent, QMessageBox::Warning);
    return false;
}

bool ReportEngine::load(const QString &templatePath, QWidget *parent)
{
    m_loaded = m_prepareDone = false;
    m_prepared = {};
    m_template = {};
    m_path = Report::templateFileName(templatePath);
    m_error.clear();
    QString error;
    if (!m_template.load(m_path, &error)) {
        m_template = {};
        return fail(error, parent);
    }
    m_loaded = true;
    return true;
}

void ReportEngine::setTemplate(const Report::Template &t, const QString &path)
{
    m_template = t;
    m_path = path;
    m_loaded = true;
    m_prepareDone = false;
    m_prepared = {};
}

bool ReportEngine::prepare(QWidget *parent)
{
    m_prepareDone = false;
    if (!m_loaded)
        return fail(m_error.isEmpty() ? QStringLiteral("没有载入报表模板") : m_error, parent);
    QString error;
    Report::DataSource &src = m_source ? *m_source : static_cast<Report::DataSource &>(m_database);
    if (!Report::prepare(m_template, QFileInfo(m_path).absolutePath(), src, Services::today(), &m_prepared, &error))
        return fail(QStringLiteral("报表“%1”无法生成：%2").arg(QFileInfo(m_path).fileName(), error), parent);
    m_prepareDone = true;
    return true;
}

bool ReportEngine::preview(QWidget *parent)
{
    if (!m_prepareDone && !prepare(parent))
        return false;
    TReportPreview dlg(this, parent);
    Services::execDialog(&dlg);
    return true;
}

bool ReportEngine::print(QWidget *parent)
{
    if (!m_prepareDone && !prepare(parent))
        return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(Report::pageLayout(m_prepared.page));
    QPrintDialog dlg(&printer, parent);
    dlg.setMinMax(1, std::max(1, m_prepared.pageCount()));
    if (Services::execDialog(&dlg) != QDialog::Accepted)
        return false;
    int from = 0, to = -1;
    if (printer.printRange() == QPrinter::PageRange)
        from = printer.fromPage() - 1, to = printer.toPage() - 1;
    Report::paintPages(&printer, m_prepared, from, to);
    return true;
}

bool ReportEngine::exportPdf(const QString &path, QWidget *parent)
{
    if (!m_prepareDone && !prepare(parent))
        return false;
    QString error;
    if (!Report::writePdf(m_prepared, path, &error))
        return fail(error, parent);
    return true;
}

bool ReportEngine::exportPictures(const QString &path, const char *format, QWidget *parent)
{
    if (!m_prepareDone && !prepare(parent))
        return false;
    QString error;
    if (!Report::writePictures(m_prepared, path, format, 150, nullptr, &error))
        return fail(error, parent);
    return true;
}

bool ReportEngine::exportSpreadsheet(const QString &path, QWidget *parent)
{
    if (!m_prepareDone && !prepare(parent))
        return false;
    QString error;
    if (!Report::writeWorkbook(m_prepared, path, &error))
        return fail(error, parent);
    Services::openFile(path);
    return true;
}

void ReportEngine::design(QWidget *parent)
{
    if (!m_path.isEmpty() && !QFileInfo::exists(m_path))
        Services::notice(QStringLiteral("报表模板文件“%1”不存在，将从空白模板开始设计，保存后即用此文件名。")
                             .arg(QDir::toNativeSeparators(m_path)),
                         QStringLiteral("提示"), parent);
    TReportDesigner dlg(parent);
    dlg.setDataSource(m_source);
    if (!dlg.openTemplate(m_path))
        return;   // not a template: refused with a message, nothing opens
    Services::execDialog(&dlg);
    // what the designer saved is what the next print reads
    if (QFileInfo::exists(m_path)) {
        Report::Template t;
        if (t.load(m_path, nullptr))
            setTemplate(t, m_path);
    }
}

bool Report::writePdf(const PreparedReport &r, const QString &path, QString *error)
{
    QPdfWriter pdf(path);
    pdf.setPageLayout(pageLayout(r.page));
    pdf.setCreator(QStringLiteral("产品报价管理系统"));
    pdf.setResolution(600);
    {
        QPainter p;
        if (!p.begin(&pdf)) {
            if (error)
                *error = QStringLiteral("无法写入文件“%1”").arg(QDir::toNativeSeparators(path));
            return false;
        }
        paintPages(&p, &pdf, r, pdf.resolution() / 25.4);
    }
    return true;
}
