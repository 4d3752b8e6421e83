/*
 * Drives the report designer through its own widgets, found by object name, and checks the outcome
 * in its template, in the saved file and in printed pages. Where the engine opens the designer
 * itself, the steps are queued beforehand as a callback in env.ui.dialogs, because design()
 * returns after the dialog is closed; the editing test creates a TReportDesigner directly. Answers
 * to questions and file names are likewise queued in env.ui before the click that needs them.
 */
#include "platform/reportengine.h"
#include "reportfixture.h"
#include "testenv.h"
#include "platform/treportdesigner.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

using namespace Report;

namespace {
// Finds the canvas item whose data(0) is the band index and data(1) the object index, -1 standing
// for the band itself. The isValid() checks matter because an unset value converts to 0 and would
// pass for the first band or object. For a band, items other than rectangles are passed over even
// if their data matches.
QGraphicsItem *itemOf(TReportDesigner *d, int band, int object)
{
    for (QGraphicsItem *it : d->scene()->items())
        if (it->data(0).isValid() && it->data(0).toInt() == band && it->data(1).isValid()
            && it->data(1).toInt() == object && (object >= 0 || it->type() == QGraphicsRectItem::Type))
            return it;
    return nullptr;
}
void click(QWidget *w, const char *name) { w->findChild<QPushButton *>(QLatin1String(name))->click(); }
}

class TestReportDesigner : public QObject
{
    Q_OBJECT
private slots:
    void addTextToMasterHeaderSaveAndPrint()
    {
        TestEnv env;
        const QString path = ReportFixture::installTemplate(env);
        QVERIFY(ReportFixture::stageSheet(env.local(), 4));
        ReportEngine e;
        QVERIFY(e.load(path));
        QRectF moved;
        int fields = 0;
        // The early returns leave fields at 0 or moved empty, so the checks after design() fail if
        // another dialog opens or the band is not selected.
        env.ui.dialogs << [&](QDialog *dlg) {
            auto *d = qobject_cast<TReportDesigner *>(dlg);
            if (!d)
                return -1;
            d->resize(1200, 900);
            fields = d->findChild<QListWidget *>(QStringLiteral("lstFields"))->count();
            auto *view = d->findChild<QGraphicsView *>(QStringLiteral("canvas"));
            const int band = d->bandIndex(BandType::MasterHeader);
            // click the master header's empty area to select the band
            QGraphicsItem *bandItem = itemOf(d, band, -1);
            // Mouse events need viewport coordinates, so the point goes from item to scene to
            // view.
            const QPoint bandPt = view->mapFromScene(bandItem->mapToScene(QPointF(700, 60)));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, bandPt);
            if (d->currentBand() != band)
                return -2;
            click(d, "btnAddText");
            auto *text = d->findChild<QLineEdit *>(QStringLiteral("edText"));
            // The typing then replaces whatever text is there; key events also take the path of a
            // user's edit, which setText() would not.
            text->selectAll();
            QTest::keyClicks(text, QStringLiteral("TEST-MARK"));
            d->findChild<QDoubleSpinBox *>(QStringLiteral("edX"))->setValue(100);
            d->findChild<QDoubleSpinBox *>(QStringLiteral("edY"))->setValue(2);
            // drag it 10 mm right and 5 mm down with the mouse (4 px per mm at 100 %)
            const int obj = d->currentObject();
            QGraphicsItem *it = itemOf(d, band, obj);
            const QPoint from = view->mapFromScene(it->mapToScene(QPointF(20, 8)));
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, from);
            QTest::mouseMove(view->viewport(), from + QPoint(21, 10));
            // 41 and 21 pixels are 10.25 and 5.25 mm, so landing on whole millimetres shows the
            // snapping: 100 + 10 = 110 and 2 + 5 = 7.
            QTest::mouseMove(view->viewport(), from + QPoint(41, 21));
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, from + QPoint(41, 21));
            // Copied out while the dialog is alive, for comparison after design() returns.
            const ReportObject &o = d->reportTemplate().bands[band].objects[obj];
            moved = QRectF(o.x, o.y, o.w, o.h);
            click(d, "btnSave");
            click(d, "btnClose");
            return d->result();
        };
        e.design();
        QVERIFY(env.ui.dialogs.isEmpty());
        QVERIFY(env.ui.unexpected.isEmpty());
        QVERIFY(fields > 30);                     // the columns of qkhdb_s and qdddb_s
        QCOMPARE(moved, QRectF(110, 7, 30, 5));   // snapped to whole millimetres
        // what the designer saved is what the next print uses
        ReportEngine next;
        QVERIFY(next.load(path));
        QVERIFY(next.prepare());
        QVERIFY(next.prepared().pageTexts(0).contains(QStringLiteral("TEST-MARK")));
        // The engine that opened the designer must print the new text too, without another load().
        QVERIFY(e.prepare());
        QVERIFY(e.prepared().pageTexts(0).contains(QStringLiteral("TEST-MARK")));
    }

    void bandAndObjectEditing()
    {
        TestEnv env;
        const QString path = env.path(QStringLiteral("report/new.rmf"));
        TReportDesigner d;
        QVERIFY(d.openTemplate(path));   // missing: a blank template bound to it
        QCOMPARE(d.path(), path);
        QVERIFY(!QFile::exists(path));
        const int det = d.bandIndex(BandType::Detail);
        // -1 selects the band rather than an object in it, so the height goes to the detail band
        // and added objects land there.
        d.select(det, -1);
        d.findChild<QDoubleSpinBox *>(QStringLiteral("spBandHeight"))->setValue(12);
        click(&d, "btnAddRect");
        click(&d, "btnAddLine");
        // Deletion acts on the current object, and a newly added one becomes current, so the
        // rectangle stays.
        click(&d, "btnDelete");   // the line goes again
        QCOMPARE(d.reportTemplate().bands[det].objects.size(), 1);
        QCOMPARE(d.reportTemplate().bands[det].objects[0].kind, ObjectKind::Rect);
        QCOMPARE(d.reportTemplate().bands[det].height, 12.0);
        // a field from the picker
        auto *list = d.findChild<QListWidget *>(QStringLiteral("lstFields"));
        const auto hits = list->findItems(QStringLiteral("qkhdb_s.khmc"), Qt::MatchExactly);
        QCOMPARE(hits.size(), 1);
        list->setCurrentItem(hits.first());
        click(&d, "btnAddField");
        QCOMPARE(d.reportTemplate().bands[det].objects.last().text, QStringLiteral("[qkhdb_s.khmc]"));
        d.findChild<QCheckBox *>(QStringLiteral("chkFrame"))->click();
        QVERIFY(d.reportTemplate().bands[det].objects.last().frame);
        // a master header with the new-page option
        auto *types = d.findChild<QComboBox *>(QStringLiteral("cbBandType"));
        // Looked up by the stored enum value, so the order of the entries does not matter.
        types->setCurrentIndex(types->findData(int(BandType::MasterHeader)));
        click(&d, "btnAddBand");
        d.findChild<QCheckBox *>(QStringLiteral("chkNewPage"))->click();
        QVERIFY(d.reportTemplate().band(BandType::MasterHeader)->newPage);
        // closing with changes asks; "yes" saves to the bound path
        env.ui.answers << QMessageBox::Yes;
        d.show();
        click(&d, "btnClose");
        QVERIFY(QFile::exists(path));
        Template t;
        // Read back into a separate Template, so the file is checked rather than the designer's
        // memory. The two detail objects are the rectangle and the field.
        QVERIFY(t.load(path, nullptr));
        QVERIFY(t.band(BandType::MasterHeader)->newPage);
        QCOMPARE(t.band(BandType::Detail)->objects.size(), 2);
        // save as: another file
        const QString other = env.path(QStringLiteral("report/copy"));
        // The name has no suffix; the designer must add .rmf and bind itself to the new file.
        env.ui.fileNames << other;
        click(&d, "btnSaveAs");
        QCOMPARE(d.path(), other + QStringLiteral(".rmf"));
        QVERIFY(QFile::exists(other + QStringLiteral(".rmf")));
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void notATemplateIsRefused()
    {
        TestEnv env;
        const QString path = env.path(QStringLiteral("report/sdg4.rmf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("RM report 5.0 binary");
        f.close();
        ReportEngine e;
        QVERIFY(!e.load(path));
        // Drops the message from the failed load(), so that the one counted below comes from
        // design().
        env.ui.clear();
        e.design();   // refused: no designer opens
        QVERIFY(env.ui.unexpected.isEmpty());
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY(env.ui.lastText().contains(QStringLiteral("sdg4.rmf")));
        QVERIFY(env.ui.lastText().contains(QStringLiteral("不是报表模板文件")));
        QFile g(path);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), QByteArray("RM report 5.0 binary"));   // the user's file is untouched
    }
};

QTEST_MAIN(TestReportDesigner)
#include "test_reportdesigner.moc"
