/*
 * Follows a report from a staged sheet to its output: the preview window, a PDF file and the print
 * dialog. ReportFixture supplies template and data, ReportEngine loads and renders them, and
 * handlers queued in TestEnv operate the dialogs while the engine call is still running. The
 * resulting PDFs are judged from outside, with run() and pdfPages() reading them through pdfinfo
 * and pdftotext, so both tools must be installed.
 */
#include "platform/reportengine.h"
#include "reportfixture.h"
#include "testenv.h"
#include "platform/treportpreview.h"
#include <QComboBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QToolButton>
#include <QtTest>

namespace {
// Returns only the standard output. A program that cannot start gives an empty string, which makes
// the callers' text checks fail instead of passing unnoticed.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
// Reads the number after "Pages:" in pdfinfo's output; -1, which no real count equals, when the
// file is unreadable or the tool absent.
int pdfPages(const QString &path)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
}

class TestReportOutput : public QObject
{
    Q_OBJECT
private slots:
    void previewShowsPagesAndSavesPdf()
    {
        TestEnv env;
        const QString path = ReportFixture::installTemplate(env);
        QVERIFY(ReportFixture::stageSheet(env.local(), 401));
        ReportEngine e;
        QVERIFY(e.load(path));
        QVERIFY(e.prepare());
        const int pages = e.prepared().pageCount();
        const QString pdf = env.path(QStringLiteral("out.pdf"));
        env.ui.fileNames << pdf;
        // The starting values cannot match a real result, so the comparisons after preview() fail
        // if the handler never reached the preview.
        int seenPages = -1, afterNext = -1, afterLast = -1;
        bool zoomed = false;
        env.ui.dialogs << [&](QDialog *d) {
            auto *pv = qobject_cast<TReportPreview *>(d);
            if (!pv)
                return int(QDialog::Rejected);
            seenPages = pv->pageCount();
            pv->findChild<QToolButton *>(QStringLiteral("btnNext"))->click();
            // currentPage() counts from 1: one step on from the first page gives 2, and the last
            // page equals the page count.
            afterNext = pv->currentPage();
            pv->findChild<QToolButton *>(QStringLiteral("btnLast"))->click();
            afterLast = pv->currentPage();
            auto *zoom = pv->findChild<QComboBox *>(QStringLiteral("cbZoom"));
            zoom->setCurrentText(QStringLiteral("150%"));
            // Passes on what the combo box really holds: if it did not take 150%, the zoom factor
            // would not come out as 1.5.
            pv->setZoomText(zoom->currentText());
            zoomed = qFuzzyCompare(pv->view()->zoomFactor(), 1.5);
            pv->setZoomText(QStringLiteral("整页"));
            zoomed = zoomed && pv->view()->zoomMode() == QPrintPreviewWidget::FitInView;
            pv->findChild<QToolButton *>(QStringLiteral("btnPdf"))->click();
            pv->findChild<QToolButton *>(QStringLiteral("btnClose"))->click();
            return d->result();
        };
        QVERIFY(e.preview());
        // An empty queue shows that the handler was used.
        QVERIFY(env.ui.dialogs.isEmpty());
        QCOMPARE(seenPages, pages);
        QCOMPARE(afterNext, 2);
        QCOMPARE(afterLast, pages);
        QVERIFY(zoomed);
        QVERIFY(env.ui.unexpected.isEmpty());
        QVERIFY(QFile::exists(pdf));
        // The same count must come from the prepared report, the preview and the file.
        QCOMPARE(pdfPages(pdf), pages);
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        for (const char *s : {"精工机械有限公司", "客户名称：华东机械厂", "零件401", "费用类别", "其它费"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), s);
        QVERIFY(text.contains(QStringLiteral("第%1页").arg(pages)));
    }

    void printGoesThroughThePrintDialog()
    {
        TestEnv env;
        const QString path = ReportFixture::installTemplate(env);
        QVERIFY(ReportFixture::stageSheet(env.local(), 4));
        ReportEngine e;
        QVERIFY(e.load(path));
        const QString out = env.path(QStringLiteral("printed.pdf"));
        // cancelled: nothing printed
        env.ui.dialogs << [](QDialog *d) { return qobject_cast<QPrintDialog *>(d) ? int(QDialog::Rejected) : -1; };
        // No prepare() comes before this: print() has to work straight after load(), and must
        // return false when the dialog is cancelled.
        QVERIFY(!e.print());
        env.ui.dialogs << [out](QDialog *d) {
            auto *pd = qobject_cast<QPrintDialog *>(d);
            if (!pd)
                return -1;
            // Turns the dialog's own printer into a PDF writer before accepting, so the job ends
            // in a file that can be inspected and needs no real printer.
            pd->printer()->setOutputFormat(QPrinter::PdfFormat);
            pd->printer()->setOutputFileName(out);
            return int(QDialog::Accepted);
        };
        QVERIFY(e.print());
        QVERIFY(env.ui.unexpected.isEmpty());
        QCOMPARE(pdfPages(out), 1);
        QVERIFY(
            run(QStringLiteral("pdftotext"), {out, QStringLiteral("-")}).contains(QStringLiteral("客户名称：华东机械厂")));
    }

    void unwritablePdfIsReported()
    {
        TestEnv env;
        const QString path = ReportFixture::installTemplate(env);
        QVERIFY(ReportFixture::stageSheet(env.local(), 1));
        ReportEngine e;
        QVERIFY(e.load(path));
        // The folder does not exist, so the export must return false and name the file in its
        // message.
        QVERIFY(!e.exportPdf(env.path(QStringLiteral("no/such/folder/x.pdf"))));
        QVERIFY(env.ui.lastText().contains(QStringLiteral("x.pdf")));
    }
};

QTEST_MAIN(TestReportOutput)
#include "test_reportoutput.moc"
