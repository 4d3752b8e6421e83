/*
 * Checks report text objects whose stretch flag lets them grow with their text, from layout to
 * exported files. memoTemplate() and memoSource() build a template and its data in memory,
 * prepare() turns them into pages of positioned items, and itemWith() finds an item by its text so
 * that its rectangle can be measured. The preview test goes on through ReportEngine and reads the
 * written pictures and workbook back. TestEnv plays the user there: file names and dialog handlers
 * must be queued before the call that uses them.
 */
#include "core/files/workbookreader.h"
#include "platform/reportengine.h"
#include "platform/reportexport.h"
#include "platform/treportdesigner.h"
#include "platform/treportpreview.h"
#include "testenv.h"
#include <QCheckBox>
#include <QImageReader>
#include <QProcess>
#include <QToolButton>
#include <QtTest>

using namespace Report;

namespace {
// Must wrap to at least three lines in the 100 mm wide memo, since the growth checks rest on that.
const QString LongNote =
    QStringLiteral("交货期：合同签订后25个工作日内交货。价格含运费及包装费，不含现场安装调试。付款方式：预付30%，"
                   "验收合格后30日内付清余款。本报价有效期为三十天，逾期请重新询价。质量保证期为验收合格后十二个月，"
                   "保修期内非人为损坏免费维修。");

// A quotation-like page: a memo in the footer with a signature line below it.
Template memoTemplate(bool stretch)
{
    // Of the 140 mm, 120 remain between the margins. Each detail row takes 6 and the summary 14 as
    // designed, so tests steer the page breaks through the number of rows alone.
    Template t;
    t.page.height = 140;
    t.page.top = t.page.bottom = 10;
    Band &det = t.ensureBand(BandType::Detail);
    det.pipe = QStringLiteral("lines");
    det.height = 6;
    ReportObject o;
    o.w = 60;
    o.h = 6;
    o.frame = true;
    o.text = QStringLiteral("[lines.ljbh]");
    det.objects << o;
    // The list holds its own copy of the first cell, so the same object can be altered into the
    // second one; height and frame carry over.
    o.x = 60;
    o.w = 30;
    o.align = Qt::AlignRight | Qt::AlignVCenter;
    o.text = QStringLiteral("[lines.hjje]");
    det.objects << o;
    Band &sum = t.ensureBand(BandType::Summary);
    sum.height = 14;
    ReportObject memo;
    memo.x = 20;
    memo.w = 100;
    memo.h = 6;
    memo.text = QStringLiteral("[notes.bzsm]");
    memo.stretch = stretch;
    sum.objects << memo;
    ReportObject sign;
    // Starts 2 mm below the memo's designed bottom edge (6), the gap that a grown memo has to
    // keep.
    sign.y = 8;
    sign.w = 80;
    sign.text = QStringLiteral("客户确认：");
    sum.objects << sign;
    return t;
}

// Row i carries the code LJ-i, padded to two digits, and the amount 1063.3 + i: row 1 is LJ-01
// with 1064.3. Tests find items by these texts, so changing the pattern breaks their lookups.
MemorySource memoSource(int lines, const QString &note)
{
    MemorySource src;
    PipeData d;
    d.columns = {QStringLiteral("ljbh"), QStringLiteral("hjje")};
    for (int i = 1; i <= lines; ++i)
        d.rows << QVector<QVariant>{QStringLiteral("LJ-%1").arg(i, 2, 10, QLatin1Char('0')), 1063.3 + i};
    src.pipes.insert(QStringLiteral("lines"), d);
    PipeData n;
    n.columns = {QStringLiteral("bzsm")};
    n.rows << QVector<QVariant>{note};
    src.pipes.insert(QStringLiteral("notes"), n);
    return src;
}

// Gives the first text item on the page whose text matches exactly, or null. The pointer leads
// into r and is good only until r is filled again or destroyed; page counts from 0 and must exist.
const PreparedItem *itemWith(const PreparedReport &r, int page, const QString &text)
{
    for (const PreparedItem &it : r.pages[page].items)
        if (it.kind == ObjectKind::Text && it.text == text)
            return &it;
    return nullptr;
}
}

class TestReportMemoExport : public QObject
{
    Q_OBJECT
private slots:
    void memoGrowsItsBand_data()
    {
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("grows");
        QTest::newRow("long note, memo") << true << LongNote << true;
        QTest::newRow("short note, memo") << true << QStringLiteral("含税价") << false;
        QTest::newRow("long note, plain text") << false << LongNote << false;
    }
    void memoGrowsItsBand()
    {
        QFETCH(bool, stretch);
        QFETCH(QString, note);
        QFETCH(bool, grows);
        MemorySource src = memoSource(3, note);
        PreparedReport r;
        DbError error;
        QVERIFY2(prepare(memoTemplate(stretch), QString(), src, QDate(2024, 6, 12), &r, &error),
                 qPrintable(error.message()));
        // The summary follows the detail rows, so both of its objects are looked for on the last
        // page.
        const PreparedItem *memo = itemWith(r, r.pageCount() - 1, note);
        const PreparedItem *sign = itemWith(r, r.pageCount() - 1, QStringLiteral("客户确认："));
        QVERIFY(memo && sign);
        // the memo's text is whole in its item; a grown memo pushes what lies below it down
        QCOMPARE(memo->rect.height() > 6.5, grows);
        // As designed the two tops are 8 mm apart and the memo is 6 mm high; the extra 0.5 in both
        // limits keeps rounding from counting as growth.
        QCOMPARE(sign->rect.top() - memo->rect.top() > 8.5, grows);
        QVERIFY(sign->rect.top() >= memo->rect.bottom() - 1e-6);
        if (grows) {
            // tall enough for its wrapped lines: at least three lines of 9 pt
            QVERIFY(memo->rect.height() > 3 * 9 * 25.4 / 72);
            // The signature moves by exactly the memo's growth, which leaves the designed 8 - 6 =
            // 2 mm between them.
            QCOMPARE(sign->rect.top() - memo->rect.bottom(), 2.0);
        }
    }

    void grownMemoMovesToTheNextPage()
    {
        // 17 lines of 6 mm leave 18 of the 120 mm: room for the summary as designed (14 mm),
        // not for the grown one, which goes to a page of its own
        MemorySource src = memoSource(17, LongNote);
        PreparedReport r;
        DbError error;
        QVERIFY(prepare(memoTemplate(true), QString(), src, QDate(2024, 6, 12), &r, &error));
        QCOMPARE(r.pageCount(), 2);
        // Page indexes start at 0: the memo is on the second page while the last row stays on the
        // first.
        QVERIFY(itemWith(r, 1, LongNote));
        QVERIFY(itemWith(r, 0, QStringLiteral("LJ-17")));
        MemorySource shortSrc = memoSource(17, QStringLiteral("含税价"));
        // The same r is filled again, so a count of 1 also shows that prepare() replaces the
        // earlier pages. The rows and the short summary need 102 + 14 = 116 mm.
        QVERIFY(prepare(memoTemplate(true), QString(), shortSrc, QDate(2024, 6, 12), &r, &error));
        QCOMPARE(r.pageCount(), 1);
    }

    void rowCellsGrowTogether()
    {
        // a long name wraps in its cell; the row's other cells grow with it, the next row
        // starts below
        Template t = memoTemplate(false);
        Band &det = *t.band(BandType::Detail);
        // Narrowed from 60 mm to force the wrap. Only this cell gets the flag; the amount cell has
        // to follow its height without one.
        det.objects[0].w = 24;
        det.objects[0].stretch = true;
        MemorySource src = memoSource(2, QStringLiteral("含税价"));
        // Takes the place of LJ-01, which leaves LJ-02 to mark the second row; its short text must
        // keep the designed 6 mm.
        src.pipes[QStringLiteral("lines")].rows[0][0] = QStringLiteral("内六角圆柱头螺钉 M8x25 8.8级");
        PreparedReport r;
        DbError error;
        QVERIFY2(prepare(t, QString(), src, QDate(2024, 6, 12), &r, &error), qPrintable(error.message()));
        const PreparedItem *name = itemWith(r, 0, QStringLiteral("内六角圆柱头螺钉 M8x25 8.8级"));
        const PreparedItem *amount = itemWith(r, 0, QStringLiteral("1064.3"));
        const PreparedItem *next = itemWith(r, 0, QStringLiteral("LJ-02"));
        QVERIFY(name && amount && next);
        QVERIFY(name->rect.height() > 6.5);
        QCOMPARE(amount->rect.height(), name->rect.height());
        QCOMPARE(next->rect.top(), name->rect.bottom());
        QCOMPARE(next->rect.height(), 6.0);
    }

    void memoFlagInFileAndDesigner()
    {
        TestEnv env;
        // an older file without the flag loads as plain text; the flag is saved only when set
        Template t = memoTemplate(false);
        QVERIFY(!t.toJson().contains("stretch"));
        Template back;
        QVERIFY(back.fromJson(memoTemplate(true).toJson(), nullptr));
        QVERIFY(back.band(BandType::Summary)->objects[0].stretch);
        // Object 1 is the signature line, saved without the flag: the flag belongs to the single
        // object, not to its band.
        QVERIFY(!back.band(BandType::Summary)->objects[1].stretch);

        const QString path = env.path(QStringLiteral("report/memo.rmf"));
        QVERIFY(t.save(path, nullptr));
        TReportDesigner d;
        QVERIFY(d.openTemplate(path));
        const int band = d.bandIndex(BandType::Summary);
        d.select(band, 0);
        auto *box = d.findChild<QCheckBox *>(QStringLiteral("chkStretch"));
        QVERIFY(box && box->isEnabled() && !box->isChecked());
        // The click must change the designer's template at once; whether it also reaches the file
        // is checked by loading the saved template anew.
        box->click();
        QVERIFY(d.reportTemplate().bands[band].objects[0].stretch);
        QVERIFY(d.save());
        Template saved;
        QVERIFY(saved.load(path, nullptr));
        QVERIFY(saved.band(BandType::Summary)->objects[0].stretch);
        d.select(band, 1);
        // The box was left checked for object 0, so it has to follow the selection to an object
        // without the flag.
        QVERIFY(!box->isChecked());
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void pictureNames()
    {
        // A single page keeps the chosen name; with several, a number goes in before the suffix.
        QCOMPARE(pictureFileNames(QStringLiteral("/tmp/报价单.jpg"), 1),
                 QStringList{QStringLiteral("/tmp/报价单.jpg")});
        QCOMPARE(pictureFileNames(QStringLiteral("/tmp/报价单.bmp"), 3),
                 (QStringList{QStringLiteral("/tmp/报价单_1.bmp"), QStringLiteral("/tmp/报价单_2.bmp"),
                              QStringLiteral("/tmp/报价单_3.bmp")}));
        // Numbers are padded to the width of the page count, so the second of 12 pages is _02.
        QCOMPARE(pictureFileNames(QStringLiteral("/tmp/q.jpg"), 12).at(1), QStringLiteral("/tmp/q_02.jpg"));
    }

    void previewExportsPicturesAndWorkbook_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("format");
        QTest::newRow("jpeg") << "btnJpeg"
                              << "jpeg";
        QTest::newRow("bmp") << "btnBmp"
                             << "bmp";
    }
    void previewExportsPicturesAndWorkbook()
    {
        QFETCH(QString, button);
        QFETCH(QString, format);
        TestEnv env;
        // 19 rows fill 114 of the 120 mm, and the 6 left cannot hold even the designed summary, so
        // the memo lands on page two.
        MemorySource src = memoSource(19, LongNote);   // two pages
        ReportEngine e;
        e.setDataSource(&src);
        e.setTemplate(memoTemplate(true), env.path(QStringLiteral("report/报价单.rmf")));
        const QString base = env.path(QStringLiteral("out/报价单"));
        QDir().mkpath(env.path(QStringLiteral("out")));
        // One entry for each of the two exports the handler starts.
        env.ui.fileNames << base << base;   // no suffix typed: the export adds it
        env.ui.dialogs << [&](QDialog *dlg) {
            // Runs inside e.preview(), while the locals captured by reference still exist. It
            // answers -1 for a dialog other than the preview.
            auto *p = qobject_cast<TReportPreview *>(dlg);
            if (!p)
                return -1;
            p->findChild<QToolButton *>(button)->click();
            p->findChild<QToolButton *>(QStringLiteral("btnXls"))->click();
            return int(QDialog::Rejected);
        };
        // Leaving the preview with Rejected does not count as a failure: the call still has to
        // return true.
        QVERIFY(e.preview());
        QVERIFY2(env.ui.unexpected.isEmpty(), qPrintable(env.ui.unexpected.join('\n')));
        QVERIFY(env.ui.shown.isEmpty());
        // a picture a page, A4-wide at 150 dpi
        const QString suffix = format == QLatin1String("jpeg") ? QStringLiteral(".jpg") : QStringLiteral(".bmp");
        for (int i = 1; i <= 2; ++i) {
            QImageReader rd(base + QStringLiteral("_%1").arg(i) + suffix);
            QCOMPARE(QString::fromLatin1(rd.format()), format);
            // 210 / 25.4 × 150 = 1240.2 pixels across and, for the 140 mm page height, 826.8 down,
            // both rounded.
            QCOMPARE(rd.size(), QSize(1240, 827));
        }
        // With more than one page the unnumbered name must not be written as well.
        QVERIFY(!QFile::exists(base + suffix));
        // the workbook: a sheet a page, opened afterwards; numbers keep their decimals
        const QString book = base + QStringLiteral(".xlsx");
        // The single opened file is the workbook; exporting pictures opens nothing.
        QCOMPARE(env.ui.opened.size(), 1);
        QCOMPARE(env.ui.opened.first().toLocalFile(), book);
        QProcess unzip;
        // Lists the archive's entry names one to a line. Finding sheet2 but no sheet3 proves one
        // sheet for each of the two pages.
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), book});
        QVERIFY(unzip.waitForFinished(30000));
        const QString entries = QString::fromUtf8(unzip.readAllStandardOutput());
        QVERIFY(entries.contains(QStringLiteral("xl/worksheets/sheet2.xml")));
        QVERIFY(!entries.contains(QStringLiteral("xl/worksheets/sheet3.xml")));
        WorkbookReader rd;
        QVERIFY2(rd.open(book), qPrintable(rd.errorString()));
        // Gathers the text of every filled cell, so that the checks do not depend on where the
        // export places a value.
        QStringList cells;
        for (int r = 0; r < rd.rowCount(); ++r)
            for (int c = 0; c < rd.columnCount(); ++c)
                if (!rd.cellText(r, c).isEmpty())
                    cells << rd.cellText(r, c);
        QVERIFY(cells.contains(QStringLiteral("LJ-01")));
        QVERIFY(cells.contains(QStringLiteral("1064.3")));
        QVERIFY(!cells.contains(LongNote));   // on the second sheet
    }

    void designerOnMissingTemplateSaysSo()
    {
        TestEnv env;
        const QString path = env.path(QStringLiteral("report/sdg_3.rmf"));
        ReportEngine e;
        QVERIFY(!e.load(path));   // named by the load
        QVERIFY(env.ui.lastText().contains(QStringLiteral("sdg_3.rmf")));
        // Forgets the message from load(), so that the one counted below comes from design().
        env.ui.clear();
        QString opened;
        // If another dialog came up, opened would stay empty and the comparison with path would
        // fail.
        env.ui.dialogs << [&](QDialog *dlg) {
            if (auto *d = qobject_cast<TReportDesigner *>(dlg))
                opened = d->path();
            return int(QDialog::Rejected);
        };
        e.design();
        QCOMPARE(env.ui.shown.size(), 1);
        QVERIFY(env.ui.lastText().contains(QStringLiteral("sdg_3.rmf")));
        QCOMPARE(opened, path);
        QVERIFY(env.ui.unexpected.isEmpty());
    }
};

QTEST_MAIN(TestReportMemoExport)
#include "test_reportmemoexport.moc"
