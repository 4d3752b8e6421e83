#pragma once
#include "platform/reportprepared.h"
#include "platform/reporttemplate.h"
#include <QString>
#include <memory>

class QWidget;

// A report without its windows: load a template file, prepare it over the data pipes, then
// print it or write it out. Every failure is shown through Services with a message naming the
// file. The preview shows one; ReportEngine adds the preview and the designer.
class ReportDocument
{
public:
    ReportDocument();
    ~ReportDocument();

    // Loads the template; ".rmf" is added to a name without suffix. A missing file or one
    // that is not a template is reported and leaves the engine without a template.
    bool load(const QString &templatePath, QWidget *parent = nullptr);
    bool loaded() const { return m_loaded; }
    QString templatePath() const { return m_path; }
    QString errorString() const { return m_error; }
    Report::Template &reportTemplate() { return m_template; }
    const Report::Template &reportTemplate() const { return m_template; }
    void setTemplate(const Report::Template &t, const QString &path);

    // Rows come from the data module's connections unless a source is set (tests, benchmarks).
    void setDataSource(Report::DataSource *source) { m_source = source; }
    Report::DataSource *dataSource() const { return m_source; }

    // Lays the pages out; reported through Services on failure.
    bool prepare(QWidget *parent = nullptr);
    const Report::PreparedReport &prepared() const { return m_prepared; }

    // Print dialog, then the printer.
    bool print(QWidget *parent = nullptr);
    bool exportPdf(const QString &path, QWidget *parent = nullptr);
    // A picture file a page ("JPG" or "BMP"; several pages numbered beside the name).
    bool exportPictures(const QString &path, const char *format, QWidget *parent = nullptr);
    // A workbook of a sheet a page, opened afterwards with the desktop's program.
    bool exportSpreadsheet(const QString &path, QWidget *parent = nullptr);
    // The program folder's copy of a shipped template ("report/sdg4.rmf").
    static QString programTemplate(const QString &relative);

protected:
    // prepares unless done
    bool ensurePrepared(QWidget *parent) { return m_prepareDone || prepare(parent); }

private:
    bool fail(const QString &text, QWidget *parent);
    Report::Template m_template;
    Report::PreparedReport m_prepared;
    QString m_path, m_error;
    bool m_loaded = false, m_prepareDone = false;
    Report::DataSource *m_source = nullptr;
    Report::DatabaseSource m_database;
};

namespace Report {
// Writes prepared pages to a PDF file; false with the reason.
bool writePdf(const PreparedReport &r, const QString &path, DbError *error);
}
