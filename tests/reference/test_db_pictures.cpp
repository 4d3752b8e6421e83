/*
 * Drives the material picture form and its preview dialog through their widgets against a test
 * database, and checks what ends up on screen, in the table and on disk. A test makes a TestEnv,
 * fills the store with fixture, puts the material number in editcp and then shows the form. Dialog
 * handlers, message answers and file names are queued in env.ui before the click that needs them.
 * The P1 pictures differ in width, so a width read back from a label, the preview or a saved file
 * tells which one was used.
 */
#include "core/files/picturestore.h"
#include "testenv.h"
#include "reference/tformqttp.h"
#include "reference/tformtpbj.h"
#include "app/helpers/tpictureview.h"
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {
// Encodes in memory through a buffer over the result. The width serves as the picture's mark
// because JPEG is lossy and may shift the colour, while the size comes back exactly.
QByteArray jpeg(QColor colour, int width = 40)
{
    QImage img(width, 30, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return out;
}

// Reads the displayed text of column 1 in row order, so a comparison checks the order of the
// pictures as well as their names.
QStringList names(TFormqttp &form)
{
    QStringList out;
    for (int r = 0; r < form.model()->rowCount(); ++r)
        out << form.model()->index(r, 1).data().toString();
    return out;
}

// Three pictures of material P1 (widths 10, 20, 30) and one of another material.
QList<int> fixture(QSqlDatabase db)
{
    PictureStore store(db);
    QList<int> iids;
    iids << store.add(QStringLiteral("P1"), QString(), QStringLiteral("正面"), jpeg(Qt::red, 10));
    // Added between the P1 pictures and left out of the result: a list that ignored the material
    // would show a fourth name, and entry n of the result still belongs to row n of the P1 list.
    store.add(QStringLiteral("P2"), QString(), QStringLiteral("别的"), jpeg(Qt::blue));
    iids << store.add(QStringLiteral("P1"), QString(), QStringLiteral("侧面"), jpeg(Qt::green, 20));
    iids << store.add(QStringLiteral("P1"), QString(), QStringLiteral("背面"), jpeg(Qt::yellow, 30));
    return iids;
}

// Needs the form shown, since the click point comes from the laid out row. visualRect is in
// viewport coordinates, so the click goes to the viewport and not to the grid itself. Rows count
// from 0.
void clickRow(TFormqttp &form, int row)
{
    auto *grid = child<QTableView>(&form, "DBGrid1");
    const QModelIndex i = form.model()->index(row, 1);
    grid->setCurrentIndex(i);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
}
}

class TestDbPictures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QM_REQUIRE_ENGINE(); }

    void listAddRenameDelete()
    {
        TestEnv env;
        const QList<int> iids = fixture(env.server());
        TFormqttp form;
        child<QLineEdit>(&form, "editcp")->setText(QStringLiteral("P1"));
        form.show();
        QCOMPARE(names(form), (QStringList{QStringLiteral("正面"), QStringLiteral("侧面"), QStringLiteral("背面")}));

        clickRow(form, 1);
        QCOMPARE(child<QLabel>(&form, "Image1")->pixmap().width(), 20);

        // rename: an empty answer leaves the name
        auto *rename = child<QAction>(form.findChild<QTableView *>(QStringLiteral("DBGrid1")), "N1");
        QString prompt, title;
        // Queued before the action is triggered, because the dialog runs inside trigger(). Prompt
        // and title are copied out here, as they are compared after the dialog has closed.
        env.ui.dialogs << [&](QDialog *d) {
            auto *box = qobject_cast<QInputDialog *>(d);
            prompt = box->labelText();
            title = box->windowTitle();
            // The dialog is accepted with an empty text, so the name has to survive the empty
            // answer itself and not just a cancelled dialog.
            box->setTextValue(QString());
            return int(QDialog::Accepted);
        };
        rename->trigger();
        QCOMPARE(prompt, QStringLiteral("输入图片名"));
        QCOMPARE(title, QStringLiteral("提示"));
        QCOMPARE(names(form).at(1), QStringLiteral("侧面"));
        env.ui.dialogs << [](QDialog *d) {
            qobject_cast<QInputDialog *>(d)->setTextValue(QStringLiteral("左侧"));
            return int(QDialog::Accepted);
        };
        rename->trigger();
        QCOMPARE(names(form).at(1), QStringLiteral("左侧"));

        // add: no path, a missing file, then a real one
        QTest::mouseClick(child<QPushButton>(&form, "spSkinButton4"), Qt::LeftButton);
        QCOMPARE(env.ui.lastText(), QStringLiteral("请先选择图片位置！"));
        auto *path = child<QLineEdit>(&form, "Edit1");
        auto *name = child<QLineEdit>(&form, "Edit2");
        path->setText(env.path(QStringLiteral("nothing.jpg")));
        name->setText(QStringLiteral("顶面"));
        QTest::mouseClick(child<QPushButton>(&form, "spSkinButton4"), Qt::LeftButton);
        QVERIFY(env.ui.lastText().startsWith(QStringLiteral("图片文件不存在")));
        QCOMPARE(name->text(), QStringLiteral("顶面"));   // the fields stay
        QCOMPARE(form.model()->rowCount(), 3);
        const QString file = env.path(QStringLiteral("top.jpg"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(jpeg(Qt::black));
        // Closing flushes the written bytes, so the form finds the whole JPEG when it reads the
        // path.
        f.close();
        // BitBtn1 takes this queued name as the user's choice and puts it into the path field.
        env.ui.fileNames << file;
        QTest::mouseClick(child<QPushButton>(&form, "BitBtn1"), Qt::LeftButton);
        QCOMPARE(path->text(), file);
        // The name typed for the failed try is still in Edit2 and now names the new picture.
        QTest::mouseClick(child<QPushButton>(&form, "spSkinButton4"), Qt::LeftButton);
        QCOMPARE(env.ui.lastText(), QStringLiteral("图片保存成功！"));
        QVERIFY(path->text().isEmpty() && name->text().isEmpty());
        QCOMPARE(names(form).last(), QStringLiteral("顶面"));
        // The path of the chosen file is kept in clmc, beside the name in tpmc.
        QCOMPARE(TestEnv::scalar(env.server(), QStringLiteral("SELECT clmc FROM g_ycltpb WHERE tpmc = ?"),
                                 {QStringLiteral("顶面")})
                     .toString(),
                 file);

        // delete: "no" keeps it, "yes" removes the current row and clears the picture
        clickRow(form, 0);
        env.ui.answers << QMessageBox::No;
        QTest::mouseClick(child<QPushButton>(&form, "spSkinButton3"), Qt::LeftButton);
        QCOMPARE(env.ui.shown.last().text, QStringLiteral("您确定要删除选择的图片吗"));
        QCOMPARE(env.ui.shown.last().title, QStringLiteral("询问"));
        // Three pictures from the fixture and the added one make 4; the refused delete keeps them.
        QCOMPARE(form.model()->rowCount(), 4);
        env.ui.answers << QMessageBox::Yes;
        QTest::mouseClick(child<QPushButton>(&form, "spSkinButton3"), Qt::LeftButton);
        QCOMPARE(form.model()->rowCount(), 3);
        QVERIFY(child<QLabel>(&form, "Image1")->pixmap().isNull());
        // Row 0 held the first iid of the fixture. Asking the store for it shows that the data has
        // left the database and not just the list.
        QCOMPARE(PictureStore(env.server()).data(iids.first()), QByteArray());
        QVERIFY(env.ui.unexpected.isEmpty());
    }

    void downloadWritesStoredBytesOrTheNamedFormat()
    {
        TestEnv env;
        fixture(env.server());
        TFormqttp form;
        child<QLineEdit>(&form, "editcp")->setText(QStringLiteral("P1"));
        form.show();
        clickRow(form, 2);
        // The iid sits in the UserRole of column 0; the expected bytes are read with it straight
        // from the store, past the form.
        const QByteArray stored = PictureStore(env.server()).data(form.model()->index(2, 0).data(Qt::UserRole).toInt());
        const QString jpg = env.path(QStringLiteral("out.jpeg"));
        const QString png = env.path(QStringLiteral("out.png"));
        // One name per click, in this order: a JPEG, a PNG, and a path in a directory that does
        // not exist, so that writing fails.
        env.ui.fileNames << jpg << png << env.path(QStringLiteral("no/such/dir/x.jpg"));
        auto *download = child<QPushButton>(&form, "spSkinButton1");
        QTest::mouseClick(download, Qt::LeftButton);
        QFile f(jpg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Equal bytes show that the stored data is written as it is; encoding the picture again
        // could change it.
        QCOMPARE(f.readAll(), stored);
        QTest::mouseClick(download, Qt::LeftButton);
        QFile p(png);
        QVERIFY(p.open(QIODevice::ReadOnly));
        // A PNG file begins with the byte 0x89 and the letters PNG, so this catches JPEG data
        // saved under a .png name.
        QVERIFY(p.readAll().startsWith("\x89PNG"));
        QCOMPARE(QImage(png).width(), 30);
        // Nothing shown so far, so the single message counted below belongs to the third download.
        QVERIFY(env.ui.shown.isEmpty());
        QTest::mouseClick(download, Qt::LeftButton);   // a write error is shown
        QCOMPARE(env.ui.shown.size(), 1);
        QCOMPARE(env.ui.shown.first().icon, QMessageBox::Critical);
    }

    void previewStartsOnTheClickedPictureAndSteps()
    {
        TestEnv env;
        fixture(env.server());
        TFormqttp form;
        child<QLineEdit>(&form, "editcp")->setText(QStringLiteral("P1"));
        form.show();
        clickRow(form, 1);
        QList<int> widths;
        QStringList captions;
        // Runs while the preview is open, within the double click below, so the locals captured by
        // reference are still alive.
        env.ui.dialogs << [&](QDialog *d) {
            auto *view = child<TPictureView>(d, "ImageEnView1");
            auto *prev = child<QToolButton>(d, "BitBtn3");
            auto *next = child<QToolButton>(d, "BitBtn4");
            widths << view->image().width();
            QTest::mouseClick(next, Qt::LeftButton);
            widths << view->image().width();
            QTest::mouseClick(next, Qt::LeftButton);   // past the last
            widths << view->image().width();
            QTest::mouseClick(prev, Qt::LeftButton);
            QTest::mouseClick(prev, Qt::LeftButton);
            widths << view->image().width();
            QTest::mouseClick(prev, Qt::LeftButton);   // before the first
            auto *fit = child<QCheckBox>(d, "CheckBox_fit");
            captions << fit->text();
            // The slider drives both the zoom and the percentage in the check box caption, which
            // reads 50% before this.
            child<QSlider>(d, "TrackBar_ImageEn_Zoom")->setValue(120);
            captions << fit->text() << QString::number(view->zoom());
            fit->setChecked(true);
            // A disabled slider gives "0": while the fit box is checked the zoom cannot be set by
            // hand.
            captions << QString::number(child<QSlider>(d, "TrackBar_ImageEn_Zoom")->isEnabled());
            return int(QDialog::Rejected);
        };
        QTest::mouseDClick(child<QTableView>(&form, "DBGrid1")->viewport(), Qt::LeftButton, {},
                           child<QTableView>(&form, "DBGrid1")->visualRect(form.model()->index(1, 1)).center());
        // Starts at 20, next gives 30, a second next stays at 30, and two steps back end at 10.
        // Stepping stops at the ends and does not wrap round.
        QCOMPARE(widths, (QList<int>{20, 30, 30, 10}));
        // The second next and the third prev give one message each; the steps between them give
        // none.
        QCOMPARE(env.ui.texts(), (QStringList{QStringLiteral("最后一张了"), QStringLiteral("已经是第一张了")}));
        QCOMPARE(captions, (QStringList{QStringLiteral("自动比例(50%)"), QStringLiteral("自动比例(120%)"),
                                        QStringLiteral("120"), QStringLiteral("0")}));
        QVERIFY(env.ui.unexpected.isEmpty());
    }
};

QTEST_MAIN(TestDbPictures)
#include "test_db_pictures.moc"
