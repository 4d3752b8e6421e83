#pragma once
#include "platform/reporttemplate.h"
#include <QDialog>
#include <memory>

class QGraphicsScene;
namespace Ui {
class TReportDesigner;
}
namespace Report {
class DataSource;
}

// The report designer: edits a template's page, bands and objects on a page-wide canvas
// and saves it back to its file.
class TReportDesigner : public QDialog
{
    Q_OBJECT
public:
    explicit TReportDesigner(QWidget *parent = nullptr);
    ~TReportDesigner() override;

    // A missing file opens a blank template bound to the path; a file that is not a
    // template is refused with a message (false).
    bool openTemplate(const QString &path);
    void setDataSource(Report::DataSource *source) { m_source = source; }
    QString path() const { return m_path; }
    const Report::Template &reportTemplate() const { return m_t; }
    QGraphicsScene *scene() const { return m_scene; }

    // The current band and object (-1: none), as the canvas selection sets them.
    int currentBand() const { return m_band; }
    int currentObject() const { return m_obj; }
    void select(int band, int object);
    int bandIndex(Report::BandType t) const;

    // Called by the canvas items when the mouse moved or resized an object.
    void objectGeometryChanged(int band, int object, const QRectF &mm);

public slots:
    bool save();
    bool saveAs();
    void previewReport();
    void pageSetup();
    void addObject(Report::ObjectKind kind, const QString &text = QString());
    void addField();
    void deleteObject();
    void addBand();
    void deleteBand();
    void reject() override;

private:
    void rebuild();
    void showProperties();
    void objectEdited();
    void bandEdited();
    void fillFields();
    void setDirty();
    Report::ReportObject *currentObjectPtr();

    std::unique_ptr<Ui::TReportDesigner> ui;
    QGraphicsScene *m_scene;
    Report::Template m_t;
    QString m_path;
    Report::DataSource *m_source = nullptr;
    int m_band = -1, m_obj = -1;
    bool m_dirty = false, m_updating = false;
};
