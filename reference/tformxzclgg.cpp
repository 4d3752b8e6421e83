#include "reference/tformxzclgg.h"
#include "ui_tformxzclgg.h"
#include "core/appconst.h"
#include "core/docnumbers.h"
#include "core/materialstore.h"
#include "core/picturestore.h"
#include "app/helpers/services.h"
#include "core/sqldialect.h"
#include "app/helpers/tbrdateform.h"
#include "core/tdbhouse.h"
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>

namespace {
const QString PictureFilter = QStringLiteral("All (*.jpg *.jpeg *.bmp *.ico *.emf *.wmf);;JPEG (*.jpg *.jpeg);;"
                                             "Bitmap (*.bmp);;Icon (*.ico);;Metafile (*.emf *.wmf)");
}

TFormxzclgg::TFormxzclgg(QWidget *parent) : TRecordEditor(parent), ui(new Ui::TFormxzclgg)
{
    ui->setupUi(this);
    ui->hiddenFields->hide();
    ui->ezdbh->setReadOnly(true);
    ui->cbjffs->setCurrentIndex(-1);
    ui->cbdw->setCurrentIndex(-1);
    ui->Image1->setAccessibleName(QStringLiteral("图片"));

    addRequired(ui->Edit1, QStringLiteral("材料名称及规格不能为空！"));
    addRequired(ui->Edit4, QStringLiteral("厂内单价不能为空！"));
    addRequired(ui->Edit7, QStringLiteral("登记日期不能为空！"));
    // an empty code is no key: a new material needs one, typed or generated
    addRequired(ui->eclbh, QStringLiteral("材料编号不能为空！"), [this] { return mode() == Mode::NewRecord; });
    addNumber(ui->Edit3);
    addNumber(ui->Edit4);
    addNumber(ui->Edit5);
    addNumber(ui->Edit6);
    addNumber(ui->Edit9, false);
    addDate(ui->Edit7);
    setMnemonicSource(ui->Edit1, ui->Edit2);
    setEnterChain({ui->Edit1, ui->Edit2, ui->Edit4, ui->Edit7, ui->BitBtn1});
    addEnterStep(ui->eclbh, ui->Edit2);

    // F2 … F11 append a symbol to the model-and-size text, whatever field has the focus
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    const QStringList symbols = {QStringLiteral("∥"), QStringLiteral("⊥"), QStringLiteral("▽"),
                                 QStringLiteral("±"), QStringLiteral("°"), QStringLiteral("↗"),
                                 QStringLiteral("Φ"), QStringLiteral("δ"), QStringLiteral("∠"),
                                 QStringLiteral("匚")};
    for (int i = 0; i < symbols.size(); ++i) {
        auto *a = new QAction(symbols.at(i), this);
        a->setObjectName(QStringLiteral("N%1").arg(i + 1));
        a->setShortcut(QKeySequence(Qt::Key_F2 + i));
        a->setShortcutContext(Qt::WindowShortcut);
        const QString symbol = symbols.at(i);
        connect(a, &QAction::triggered, this, [this, symbol] { ui->Edit8->setText(ui->Edit8->text() + symbol); });
        menu->addAction(a);
        addAction(a);
    }

    connect(ui->SpeedButton1, &QToolButton::clicked, this, [this] {
        const QString code = NewMaterialCode();
        if (code.isEmpty()) {
            Services::dbError(DocNumbers::lastDbError(), this);
            return;
        }
        ui->ezdbh->setText(code);
        ui->eclbh->setText(code);
    });
    connect(ui->BitBtn3, &QPushButton::clicked, this,
            [this] { TBrDateForm::pickInto(this, ui->Edit7, ui->BitBtn1); });
    connect(ui->BitBtn4, &QPushButton::clicked, this, &TFormxzclgg::choosePicture);
    connect(ui->BitBtn5, &QPushButton::clicked, this, &TFormxzclgg::clearPicture);
    connect(ui->ini, &QPushButton::clicked, this, &TFormxzclgg::loadUnits);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TFormxzclgg::save);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TFormxzclgg::~TFormxzclgg() { delete ui; }

void TFormxzclgg::setCategory(const QString &nodeCaption, const QString &nodeIndex, const QString &parentCaption,
                              const QString &parentIndex)
{
    ui->lblNodeCaption->setText(nodeCaption);
    ui->lblNodeIndex->setText(nodeIndex);
    ui->lblParentCaption->setText(parentCaption);
    ui->lblParentIndex->setText(parentIndex);
}

void TFormxzclgg::prepareNew()
{
    setMode(Mode::NewRecord);
    m_iid = 0;
    for (QLineEdit *e : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit6, ui->Edit8, ui->Edit9,
                         ui->eclbh, ui->ezdbh, ui->Edit23, ui->Edit17})
        e->clear();
    ui->Memo1->clear();
    ui->cbdw->setCurrentIndex(-1);
    ui->cbdw->clearEditText();
    ui->cbjffs->setCurrentIndex(-1);
    clearPicture();
    ui->Edit7->setText(Services::today().toString(AppConst::DateFormat));
    ui->eclbh->setReadOnly(false);
    ui->SpeedButton1->setEnabled(true);
    ui->Label16->show();
    ui->lblNodeCaption->show();
}

void TFormxzclgg::prepareEdit(const std::function<QVariant(const QString &)> &field)
{
    setMode(Mode::EditRecord);
    loadUnits();
    const auto text = [&field](const char *name) { return field(QLatin1String(name)).toString(); };
    const auto number = [&field](const char *name) { return QString::number(field(QLatin1String(name)).toDouble()); };
    m_iid = field(QStringLiteral("iid")).toInt();
    ui->Edit1->setText(text("clmcgg"));
    ui->Edit2->setText(text("pyzjh"));   // the stored mnemonic, after the name wrote its own
    ui->Edit3->setText(number("dj1"));
    ui->Edit4->setText(number("dj2"));
    ui->Edit5->setText(number("tldj"));
    ui->Edit6->setText(number("clbz"));
    const QDateTime drq = SqlDialect::dateTimeFromDb(field(QStringLiteral("drq")));
    ui->Edit7->setText(!drq.isValid() ? QString()
                       : drq.time() == QTime(0, 0) ? drq.date().toString(AppConst::DateFormat)
                                                   : drq.toString(AppConst::DateTimeFormat));
    ui->Edit8->setText(text("xhgg"));
    ui->eclbh->setText(text("clbh"));
    ui->ezdbh->setText(text("zdclbh"));
    ui->Edit9->setText(number("xcmmzl"));
    ui->cbjffs->setCurrentIndex(ui->cbjffs->findText(text("jffs")));
    ui->cbdw->setCurrentText(text("dw"));
    ui->Memo1->setPlainText(text("bzsm"));
    ui->eclbh->setReadOnly(true);
    ui->ezdbh->setReadOnly(true);
    ui->SpeedButton1->setEnabled(false);
    ui->Label16->hide();
    ui->lblNodeCaption->hide();
}

void TFormxzclgg::loadUnits()
{
    ui->cbdw->clear();
    ui->cbdw->addItems(MaterialStore(dbhouse->adoacccon()).units());
    ui->cbdw->setCurrentIndex(-1);
    ui->cbdw->clearEditText();
}

void TFormxzclgg::choosePicture()
{
    const QString path = Services::openFileName(this, QString(), QString(), PictureFilter);
    if (path.isEmpty())
        return;
    ui->Edit23->setText(path);
    ui->Image1->setPixmap(QPixmap(path));
}

void TFormxzclgg::clearPicture()
{
    ui->Edit23->clear();
    ui->Image1->clear();
}

void TFormxzclgg::save()
{
    ui->eclbh->setText(ui->eclbh->text().trimmed());   // the key, trimmed once, here
    if (!validateFields())
        return;
    // the number field is filled by the generator only: a code equal to it was generated
    if (mode() == Mode::NewRecord && !ui->ezdbh->text().isEmpty() && ui->eclbh->text() == ui->ezdbh->text()) {
        // another desk may have saved the same number since: propose afresh, never update its row
        DbError error;
        const QString free = DocNumbers::stillFree(dbhouse->adoacccon(), DocNumbers::kindOf(DocNumbers::Doc::MaterialCode),
                                                   ui->eclbh->text(), "clbh", &error);
        if (free.isEmpty()) {
            Services::dbError(error, this);
            return;
        }
        if (free != ui->eclbh->text()) {
            Services::info(DocNumbers::reproposedText(ui->eclbh->text(), free), this);
            ui->ezdbh->setText(free);
            ui->eclbh->setText(free);
            return;
        }
    }
    MaterialStore store(dbhouse->adoacccon());
    MaterialStore::Record r;
    r.clbh = ui->eclbh->text();
    r.zdclbh = ui->ezdbh->text();
    r.clmcgg = ui->Edit1->text();
    r.pyzjh = ui->Edit2->text();
    r.xhgg = ui->Edit8->text();
    r.jffs = ui->cbjffs->currentIndex() >= 0 ? ui->cbjffs->currentText() : QString();
    r.dw = ui->cbdw->currentText();
    r.bzsm = ui->Memo1->toPlainText();
    r.cllb = ui->lblNodeCaption->text();
    r.dj2 = numberValue(ui->Edit4);
    r.tldj = numberValue(ui->Edit5);
    r.clbz = numberValue(ui->Edit6);
    r.xcmmzl = numberValue(ui->Edit9);
    r.drq = dateValue(ui->Edit7);

    int iid = m_iid;
    if (mode() == Mode::NewRecord) {
        iid = store.iidByCode(r.clbh);
        if (iid == 0) {
            bool okNode = false, okParent = false;
            r.jiid = ui->lblNodeIndex->text().toInt(&okNode);
            r.fid = ui->lblParentIndex->text().toInt(&okParent);
            if (!okNode || !okParent) {
                Services::info(QStringLiteral("请先选择一个类别(到本窗体左边的树形列表中选择 )"), this);
                return;
            }
        }
    }

    MaterialStore::Picture picture;
    const QString path = ui->Edit23->text().trimmed();
    if (!path.isEmpty()) {
        if (!QFileInfo(path).isFile()) {
            Services::info(QStringLiteral("图片文件不存在：%1").arg(path), this);
            ui->Edit23->setFocus();
            return;
        }
        QString error;
        if (!PictureStore::fileToJpeg(path, &picture.jpeg, &error)) {
            Services::error(error, this);
            return;
        }
        picture.tpmc = ui->Edit17->text();
    }

    if (iid != 0) {
        if (!Services::ask(QStringLiteral("存在相同的材料编号，您确定要更新此条记录吗？"), QStringLiteral("询问"), this))
            return;
        if (!store.update(iid, r, picture)) {
            Services::dbError(store.lastDbError(), this);
            return;
        }
        emit saved();
        Services::info(QStringLiteral("修改成功！"), this);
        accept();   // an update closes, whichever way the editor was opened
        return;
    }
    if (store.insert(r, picture) == 0) {
        Services::dbError(store.lastDbError(), this);
        return;
    }
    emit saved();
    Services::info(QStringLiteral("新增成功！"), this);
    finishSave();
}

void TFormxzclgg::clearForNext()
{
    loadUnits();
    for (QLineEdit *e : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit4, ui->Edit5, ui->Edit9, ui->Edit6, ui->Edit8,
                         ui->ezdbh, ui->eclbh, ui->Edit23, ui->Edit17})
        e->clear();
    ui->Memo1->clear();
    ui->Image1->clear();
    ui->Edit7->setText(Services::today().toString(AppConst::DateFormat));
    ui->cbjffs->setCurrentIndex(-1);
    ui->Edit1->setFocus();
}
