#pragma once
#include <QDialog>
#include <QPrinter>
#include <memory>

class ReportDocument;
class QPrintPreviewWidget;
namespace Ui {
class TReportPreview;
}

// The print preview: shows the prepared pages with page navigation and zoom, and prints,
// changes the page setup or saves them as PDF.
class TReportPreview : public QDialog
{
    Q_OBJECT
public:
    explicit TReportPreview(ReportDocument *engine, QWidget *parent = nullptr);
    ~TReportPreview() override;

    QPrintPreviewWidget *view() const { return m_view; }
    int pageCount() const;
    int currentPage() const;   // 1-based

public slots:
    void goToPage(int page);
    void setZoomText(const QString &text);   // "整页", "页宽" or a percentage
    void printReport();
    void pageSetup();
    void savePdf();
    void savePictures(const QByteArray &format);   // "JPG" or "BMP"
    void saveSpreadsheet();

private:
    void paintRequested(QPrinter *printer);
    void refresh();
    std::unique_ptr<Ui::TReportPreview> ui;
    ReportDocument *m_engine;
    QPrinter m_printer;
    QPrintPreviewWidget *m_view = nullptr;
};
