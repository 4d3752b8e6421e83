/*
 * Edits a report template on a canvas and in a form beside it, with m_t as the one copy that
 * counts. Form and button handlers change m_t, mark it dirty and call rebuild, which recreates the
 * canvas items and refills the form; dragging an item instead reports its new rectangle on mouse
 * release. The selection is kept as the indexes m_band and m_obj, because items and list elements
 * do not survive edits. While code fills the canvas or the form, m_updating makes the signal
 * handlers return early, so those changes are not taken for the user's.
 */
#include "platform/treportdesigner.h"
#include "platform/reportpagesetup.h"
#include "platform/reportdocument.h"
#include "platform/reportpipes.h"
#include "platform/treportpreview.h"
#include "app/helpers/services.h"
#include "ui_treportdesigner.h"
#include <QDir>
#include <QFileInfo>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QStyleOptionGraphicsItem>
#include <cmath>

using namespace Report;

namespace {
const double S = 4.0;          // canvas pixels per millimetre
const double Caption = 16.0;   // band caption strip above each band, pixels
const double Handle = 6.0;     // resize handle, pixels

// Rounds to the nearest whole millimetre, as S pixels make one: 10 px is 2.5 mm, which rounds to 3
// mm and gives 12 px.
double snap(double px) { return std::round(px / S) * S; }

// The area of one band. Its objects are child items, so their positions count from the band's
// top-left corner just as in the template, and they are deleted along with it.
class BandItem : public QGraphicsRectItem
{
public:
    BandItem(int band, const QRectF &r) : QGraphicsRectItem(r), band(band)
    {
        setFlag(ItemIsSelectable);
        setPen(QPen(QColor(150, 150, 150), 0, Qt::DashLine));
        setBrush(Qt::white);
    }
    int band;
};

// One object on the canvas. It draws from its own copy of the ReportObject and changes just its
// position and size during a drag; the template learns the result in mouseReleaseEvent.
class ObjectItem : public QGraphicsItem
{
public:
    ObjectItem(TReportDesigner *d, int band, int obj, const ReportObject &o, QGraphicsItem *parent)
        : QGraphicsItem(parent), d(d), band(band), obj(obj), o(o)
    {
        // ItemSendsGeometryChanges is what makes Qt pass moves through itemChange, where they are
        // snapped.
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
        setPos(o.x * S, o.y * S);
        size = QSizeF(o.w * S, o.h * S);
    }
    QRectF boundingRect() const override
    {
        // Normalized because a loaded width or height may be negative. The extra room at the right
        // and bottom covers the resize handle, which lies outside the object; without it the
        // handle would leave traces and get no mouse presses.
        return QRectF(QPointF(0, 0), size).normalized().adjusted(-2, -2, Handle + 2, Handle + 2);
    }
    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF r(QPointF(0, 0), size);
        switch (o.kind) {
        case ObjectKind::Text: {
            p->setPen(o.frame ? QPen(Qt::black, 1) : QPen(QColor(190, 190, 190), 0, Qt::DotLine));
            p->drawRect(r);
            QFont f(o.fontFamily);
            // Points to millimetres to canvas pixels: 9 pt is 3.175 mm, or 12.7 px, drawn as 13.
            f.setPixelSize(std::max(4, int(std::lround(o.fontSize * 25.4 / 72 * S))));
            f.setBold(o.bold);
            p->setFont(f);
            p->setPen(Qt::black);
            p->drawText(r.adjusted(2, 0, -2, 0),
                        int(o.align) | (o.wrap || o.stretch ? Qt::TextWordWrap : Qt::TextSingleLine), o.text);
            break;
        }
        case ObjectKind::Line:
            // At least one pixel: the default 0.2 mm would be 0.8 px.
            p->setPen(QPen(Qt::black, std::max(1.0, o.lineWidth * S)));
            // A line is the diagonal of its rectangle, so height 0 makes it horizontal and width 0
            // vertical.
            p->drawLine(r.topLeft(), r.bottomRight());
            break;
        case ObjectKind::Rect:
            p->setPen(QPen(Qt::black, std::max(1.0, o.lineWidth * S)));
            p->drawRect(r);
            break;
        case ObjectKind::Picture:
            p->setPen(QPen(Qt::gray, 0, Qt::DashLine));
            p->drawRect(r);
            p->drawText(r, Qt::AlignCenter, QStringLiteral("图片"));
            break;
        }
        if (isSelected()) {
            p->setPen(QPen(Qt::blue, 0, Qt::DashLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r.normalized());
            p->setBrush(Qt::blue);
            p->drawRect(QRectF(r.bottomRight(), QSizeF(Handle, Handle)));
        }
    }
    QRectF mmRect() const { return QRectF(pos().x() / S, pos().y() / S, size.width() / S, size.height() / S); }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override
    {
        // The returned point replaces the requested one. Objects cannot go past the band's left or
        // top edge; the right and bottom are not limited.
        if (change == ItemPositionChange) {
            QPointF p = value.toPointF();
            return QPointF(std::max(0.0, snap(p.x())), std::max(0.0, snap(p.y())));
        }
        return QGraphicsItem::itemChange(change, value);
    }
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override
    {
        const QRectF handle(QPointF(size.width(), size.height()), QSizeF(Handle, Handle));
        // The handle works only on an object that is already selected. Such a press is kept from
        // the base class, which would otherwise start a move.
        resizing = isSelected() && handle.adjusted(-2, -2, 2, 2).contains(e->pos());
        if (!resizing)
            QGraphicsItem::mousePressEvent(e);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (!resizing) {
            QGraphicsItem::mouseMoveEvent(e);
            return;
        }
        // Must precede the change of size, since the scene relies on the old bounding rectangle to
        // update its index and repaint.
        prepareGeometryChange();
        const bool line = o.kind == ObjectKind::Line;
        // The pointer is in item coordinates, so its position is the new size. A line may shrink
        // to 0 either way; other objects keep at least 1 mm.
        size = QSizeF(std::max(line ? 0.0 : S, snap(e->pos().x())), std::max(line ? 0.0 : S, snap(e->pos().y())));
        update();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override
    {
        if (!resizing)
            QGraphicsItem::mouseReleaseEvent(e);
        resizing = false;
        d->objectGeometryChanged(band, obj, mmRect());
    }

private:
    TReportDesigner *d;

public:
    // These indexes hold until a band or object is added or removed; the methods doing that call
    // rebuild, which makes new items.
    int band, obj;
    ReportObject o;
    QSizeF size;
    bool resizing = false;
};

// Keys for QGraphicsItem::data. A band's own item stores -1 as its object index.
const int BandRole = 0, ObjectRole = 1;
}

TReportDesigner::TReportDesigner(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TReportDesigner>()), m_scene(new QGraphicsScene(this))
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    ui->canvas->setScene(m_scene);
    ui->canvas->setBackgroundBrush(QColor(220, 220, 220));
    ui->canvas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui->splitter->setStretchFactor(0, 1);
    for (BandType t : allBandTypes())
        ui->cbBandType->addItem(bandTypeCaption(t), int(t));
    // The empty first entry stands for a band without a pipe.
    ui->cbPipe->addItem(QString());
    ui->cbPipe->addItems(PipeRegistry::instance().names());

    // Clearing the selection drops the object but keeps the band, so that addObject still has a
    // target.
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        // Clearing the scene in rebuild also changes the selection, and without this check would
        // reset m_obj before the object is selected again.
        if (m_updating)
            return;
        const auto sel = m_scene->selectedItems();
        if (sel.isEmpty()) {
            m_obj = -1;
        } else {
            m_band = sel.first()->data(BandRole).toInt();
            m_obj = sel.first()->data(ObjectRole).toInt();
        }
        showProperties();
    });
    connect(ui->btnSave, &QPushButton::clicked, this, &TReportDesigner::save);
    connect(ui->btnSaveAs, &QPushButton::clicked, this, &TReportDesigner::saveAs);
    connect(ui->btnPreview, &QPushButton::clicked, this, &TReportDesigner::previewReport);
    connect(ui->btnPageSetup, &QPushButton::clicked, this, &TReportDesigner::pageSetup);
    connect(ui->btnAddText, &QPushButton::clicked, this, [this] { addObject(ObjectKind::Text, QStringLiteral("文本")); });
    connect(ui->btnAddField, &QPushButton::clicked, this, &TReportDesigner::addField);
    connect(ui->btnAddLine, &QPushButton::clicked, this, [this] { addObject(ObjectKind::Line); });
    connect(ui->btnAddRect, &QPushButton::clicked, this, [this] { addObject(ObjectKind::Rect); });
    connect(ui->btnDelete, &QPushButton::clicked, this, &TReportDesigner::deleteObject);
    connect(ui->btnAddBand, &QPushButton::clicked, this, &TReportDesigner::addBand);
    connect(ui->btnDeleteBand, &QPushButton::clicked, this, &TReportDesigner::deleteBand);
    connect(ui->btnClose, &QPushButton::clicked, this, &TReportDesigner::reject);
    connect(ui->lstFields, &QListWidget::itemDoubleClicked, this, &TReportDesigner::addField);

    // These signals fire for changes made by code as well, so the handlers depend on m_updating;
    // textEdited comes from typing alone.
    for (QDoubleSpinBox *sp : {ui->edX, ui->edY, ui->edW, ui->edH, ui->spFontSize})
        connect(sp, &QDoubleSpinBox::valueChanged, this, &TReportDesigner::objectEdited);
    for (QLineEdit *ed : {ui->edText, ui->edFormat})
        connect(ed, &QLineEdit::textEdited, this, &TReportDesigner::objectEdited);
    for (QCheckBox *c : {ui->chkBold, ui->chkFrame, ui->chkWrap, ui->chkStretch})
        connect(c, &QCheckBox::toggled, this, &TReportDesigner::objectEdited);
    connect(ui->cbAlign, &QComboBox::currentIndexChanged, this, &TReportDesigner::objectEdited);
    connect(ui->spBandHeight, &QDoubleSpinBox::valueChanged, this, &TReportDesigner::bandEdited);
    connect(ui->chkNewPage, &QCheckBox::toggled, this, &TReportDesigner::bandEdited);
    connect(ui->cbPipe, &QComboBox::currentIndexChanged, this, &TReportDesigner::bandEdited);
    rebuild();
}

TReportDesigner::~TReportDesigner()
{
    // the scene's items go first: their removal changes the selection, which reads the form
    m_scene->disconnect(this);
    // The scene is also a child of the dialog; deleting it here takes it off the child list, so it
    // is not deleted twice.
    delete m_scene;
}

// A path with no file behind it opens a new template that keeps the path, and save creates the
// file there. When loading fails, the designer is left with an empty, unnamed template.
bool TReportDesigner::openTemplate(const QString &path)
{
    m_t = Template{};
    m_path = path.isEmpty() ? QString() : templateFileName(path);
    m_band = m_obj = -1;
    if (!m_path.isEmpty() && QFileInfo::exists(m_path)) {
        DbError error;
        if (!m_t.load(m_path, &error)) {
            Services::notice(error.message(), QStringLiteral("提示"), this, QMessageBox::Warning);
            m_t = Template{};
            m_path.clear();
            rebuild();
            return false;
        }
    } else {
        m_t.ensureBand(BandType::Detail);
    }
    m_dirty = false;
    setWindowTitle(
        QStringLiteral("报表设计 - %1").arg(m_path.isEmpty() ? QStringLiteral("未命名") : QDir::toNativeSeparators(m_path)));
    fillFields();
    if (!m_t.bands.isEmpty())
        m_band = 0;
    rebuild();
    return true;
}

int TReportDesigner::bandIndex(BandType t) const
{
    for (int i = 0; i < m_t.bands.size(); ++i)
        if (m_t.bands[i].type == t)
            return i;
    return -1;
}

// Deletes and recreates all canvas items, so it must not run inside an event handler of one of
// them. Bands are stacked downwards: one of 6 mm takes 16 px of caption, 24 px of area and a 2 px
// gap, 42 px together.
void TReportDesigner::rebuild()
{
    m_updating = true;
    m_scene->clear();
    const double w = m_t.page.contentWidth() * S;
    double y = 0;
    QGraphicsItem *selected = nullptr;
    for (int bi = 0; bi < m_t.bands.size(); ++bi) {
        const Band &b = m_t.bands[bi];
        QString cap = bandTypeCaption(b.type);
        if (!b.pipe.isEmpty())
            cap += QStringLiteral("：") + b.pipe;
        if (b.newPage)
            cap += QStringLiteral("（新页）");
        auto *strip = m_scene->addRect(0, y, w, Caption, QPen(Qt::NoPen), QColor(200, 210, 230));
        auto *txt = m_scene->addSimpleText(cap);
        txt->setPos(4, y + 1);
        strip->setData(BandRole, bi);
        y += Caption;
        // The rectangle starts at 0,0 and setPos moves it into place; putting y into the rectangle
        // would shift the objects' origin. A band of height 0 still gets one pixel.
        auto *bandItem = new BandItem(bi, QRectF(0, 0, w, std::max(1.0, b.height * S)));
        bandItem->setPos(0, y);
        bandItem->setData(BandRole, bi);
        bandItem->setData(ObjectRole, -1);
        m_scene->addItem(bandItem);
        if (bi == m_band && m_obj < 0)
            selected = bandItem;
        for (int oi = 0; oi < b.objects.size(); ++oi) {
            auto *it = new ObjectItem(this, bi, oi, b.objects[oi], bandItem);
            it->setData(BandRole, bi);
            it->setData(ObjectRole, oi);
            if (bi == m_band && oi == m_obj)
                selected = it;
        }
        y += std::max(1.0, b.height * S) + 2;
    }
    m_scene->setSceneRect(-10, -10, w + 20, y + 20);
    if (selected)
        selected->setSelected(true);
    // showProperties clears m_updating when it ends, so it is called after the scene is complete
    // and not within this guarded stretch.
    m_updating = false;
    showProperties();
}

void TReportDesigner::select(int band, int object)
{
    m_band = band;
    m_obj = object;
    rebuild();
}

// Null when either index is out of range, which includes the -1 for no selection. The pointer is
// good until the lists in m_t change.
ReportObject *TReportDesigner::currentObjectPtr()
{
    if (m_band < 0 || m_band >= m_t.bands.size() || m_obj < 0 || m_obj >= m_t.bands[m_band].objects.size())
        return nullptr;
    return &m_t.bands[m_band].objects[m_obj];
}

void TReportDesigner::showProperties()
{
    // Setting the first field would otherwise trigger objectEdited, which copies the whole form,
    // and the fields not yet filled would overwrite the object with old values.
    m_updating = true;
    const ReportObject *o = currentObjectPtr();
    ui->gbObject->setEnabled(o);
    ui->btnDelete->setEnabled(o);
    if (o) {
        ui->edX->setValue(o->x);
        ui->edY->setValue(o->y);
        ui->edW->setValue(o->w);
        ui->edH->setValue(o->h);
        ui->edText->setText(o->text);
        ui->spFontSize->setValue(o->fontSize);
        ui->chkBold->setChecked(o->bold);
        // The positions 0, 1 and 2 for left, centre and right must match the aligns array in
        // objectEdited.
        ui->cbAlign->setCurrentIndex(o->align & Qt::AlignRight ? 2 : (o->align & Qt::AlignHCenter ? 1 : 0));
        ui->edFormat->setText(o->format);
        ui->chkFrame->setChecked(o->frame);
        ui->chkWrap->setChecked(o->wrap);
        ui->chkStretch->setChecked(o->stretch);
        const bool text = o->kind == ObjectKind::Text;
        for (QWidget *w : std::initializer_list<QWidget *>{ui->edText, ui->spFontSize, ui->chkBold, ui->cbAlign,
                                                           ui->edFormat, ui->chkFrame, ui->chkWrap, ui->chkStretch})
            w->setEnabled(text);
    }
    const bool band = m_band >= 0 && m_band < m_t.bands.size();
    ui->gbBand->setEnabled(band);
    ui->btnDeleteBand->setEnabled(band);
    if (band) {
        const Band &b = m_t.bands[m_band];
        ui->lblBandName->setText(bandTypeCaption(b.type));
        ui->spBandHeight->setValue(b.height);
        ui->chkNewPage->setChecked(b.newPage);
        // The pipe can be chosen for these two band types only, and the new page for the master
        // header alone.
        const bool data = b.type == BandType::MasterHeader || b.type == BandType::Detail;
        ui->cbPipe->setEnabled(data);
        ui->chkNewPage->setEnabled(b.type == BandType::MasterHeader);
        ui->cbPipe->setCurrentIndex(std::max(0, ui->cbPipe->findText(b.pipe)));
    }
    m_updating = false;
}

void TReportDesigner::objectEdited()
{
    if (m_updating)
        return;
    ReportObject *o = currentObjectPtr();
    if (!o)
        return;
    o->x = ui->edX->value();
    o->y = ui->edY->value();
    o->w = ui->edW->value();
    o->h = ui->edH->value();
    o->text = ui->edText->text();
    o->fontSize = ui->spFontSize->value();
    o->bold = ui->chkBold->isChecked();
    static const Qt::Alignment aligns[] = {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignHCenter | Qt::AlignVCenter,
                                           Qt::AlignRight | Qt::AlignVCenter};
    // No choice, index -1, counts as left.
    o->align = aligns[std::clamp(ui->cbAlign->currentIndex(), 0, 2)];
    o->format = ui->edFormat->text();
    o->frame = ui->chkFrame->isChecked();
    o->wrap = ui->chkWrap->isChecked();
    o->stretch = ui->chkStretch->isChecked();
    setDirty();
    rebuild();
}

void TReportDesigner::bandEdited()
{
    if (m_updating || m_band < 0 || m_band >= m_t.bands.size())
        return;
    Band &b = m_t.bands[m_band];
    b.height = ui->spBandHeight->value();
    b.newPage = ui->chkNewPage->isChecked();
    // The box is disabled for bands that take no pipe; its text is then not theirs to store.
    if (ui->cbPipe->isEnabled())
        b.pipe = ui->cbPipe->currentText();
    setDirty();
    fillFields();
    rebuild();
}

void TReportDesigner::objectGeometryChanged(int band, int object, const QRectF &mm)
{
    if (band < 0 || band >= m_t.bands.size() || object < 0 || object >= m_t.bands[band].objects.size())
        return;
    ReportObject &o = m_t.bands[band].objects[object];
    // Rounds to a tenth of a millimetre, so a width of 12.34 mm is stored as 12.3.
    o.x = std::round(mm.x() * 10) / 10;
    o.y = std::round(mm.y() * 10) / 10;
    o.w = std::round(mm.width() * 10) / 10;
    o.h = std::round(mm.height() * 10) / 10;
    m_band = band;
    m_obj = object;
    setDirty();
    // Refreshes the form without a rebuild: the caller is the item's own release handler, and
    // rebuild would delete that item while it is still running.
    showProperties();
}

void TReportDesigner::fillFields()
{
    ui->lstFields->clear();
    QStringList pipes = m_t.pipes();
    // A template that names no pipe yet offers the fields of all registered ones.
    if (pipes.isEmpty())
        pipes = PipeRegistry::instance().names();
    DatabaseSource db;
    // The cast gives both branches the type DataSource. The local source serves only when none was
    // set, and lives until the list is filled.
    DataSource &src = m_source ? *m_source : static_cast<DataSource &>(db);
    for (const QString &p : pipes)
        for (const QString &c : src.columns(p))
            ui->lstFields->addItem(p + QLatin1Char('.') + c);
}

void TReportDesigner::setDirty() { m_dirty = true; }

// The new object sits at the band's top-left corner and becomes the current one, so the form shows
// it after the rebuild.
void TReportDesigner::addObject(ObjectKind kind, const QString &text)
{
    if (m_band < 0 || m_band >= m_t.bands.size()) {
        Services::notice(QStringLiteral("请先选择一个带区"), QStringLiteral("提示"), this);
        return;
    }
    ReportObject o;
    o.kind = kind;
    o.text = text;
    if (kind == ObjectKind::Line) {
        o.w = 40;
        o.h = 0;
    } else if (kind == ObjectKind::Rect) {
        o.w = 40;
        // Fits the band within 2 to 10 mm: a 6 mm band gives 6, a 20 mm band 10, a 1 mm band 2.
        // Texts do the same with 5 mm as the upper limit.
        o.h = std::max(2.0, std::min(10.0, m_t.bands[m_band].height));
    } else {
        o.h = std::max(2.0, std::min(5.0, m_t.bands[m_band].height));
    }
    m_t.bands[m_band].objects << o;
    m_obj = m_t.bands[m_band].objects.size() - 1;
    setDirty();
    rebuild();
}

void TReportDesigner::addField()
{
    const QListWidgetItem *it = ui->lstFields->currentItem();
    if (!it) {
        Services::notice(QStringLiteral("请先在字段列表中选择字段"), QStringLiteral("提示"), this);
        return;
    }
    // The list entry “sales.je” becomes “[sales.je]”, the form of reference that Template::pipes
    // recognises.
    addObject(ObjectKind::Text, QLatin1Char('[') + it->text() + QLatin1Char(']'));
}

void TReportDesigner::deleteObject()
{
    if (!currentObjectPtr())
        return;
    m_t.bands[m_band].objects.removeAt(m_obj);
    m_obj = -1;
    setDirty();
    rebuild();
}

void TReportDesigner::addBand()
{
    const BandType t = BandType(ui->cbBandType->currentData().toInt());
    // A second band of the same type would make the saved file unreadable, as Template::fromJson
    // refuses duplicates.
    if (bandIndex(t) >= 0) {
        Services::notice(QStringLiteral("带区“%1”已存在").arg(bandTypeCaption(t)), QStringLiteral("提示"), this);
        return;
    }
    m_t.ensureBand(t);
    // ensureBand sorts the list, so the index is known only afterwards.
    m_band = bandIndex(t);
    m_obj = -1;
    setDirty();
    rebuild();
}

void TReportDesigner::deleteBand()
{
    if (m_band < 0 || m_band >= m_t.bands.size())
        return;
    if (!Services::ask(QStringLiteral("删除带区“%1”及其中的对象吗？").arg(bandTypeCaption(m_t.bands[m_band].type)),
                       QStringLiteral("询问"), this))
        return;
    m_t.bands.removeAt(m_band);
    // Falls back to the first band, or to none when the list is now empty.
    m_band = m_t.bands.isEmpty() ? -1 : 0;
    m_obj = -1;
    setDirty();
    // The deleted band may have been the only one to name a pipe.
    fillFields();
    rebuild();
}

bool TReportDesigner::save()
{
    // saveAs sets m_path and calls save again, which then goes on to write; the two do not loop.
    if (m_path.isEmpty())
        return saveAs();
    DbError error;
    if (!m_t.save(m_path, &error)) {
        Services::error(error.message(), this);
        return false;
    }
    m_dirty = false;
    return true;
}

bool TReportDesigner::saveAs()
{
    QString path = Services::saveFileName(this, QStringLiteral("另存为"), m_path, QStringLiteral("报表模板 (*.rmf)"));
    if (path.isEmpty())
        return false;
    // The suffix is added before the check, so the question about overwriting concerns the file
    // that will really be written.
    path = templateFileName(path);
    if (QFileInfo::exists(path) && path != m_path
        && !Services::ask(QStringLiteral("文件“%1”已存在，要覆盖吗？").arg(QDir::toNativeSeparators(path)),
                          QStringLiteral("询问"), this))
        return false;
    const QString old = m_path;
    // save writes to m_path, so the new path is set first and the old one put back if writing
    // fails.
    m_path = path;
    if (!save()) {
        m_path = old;
        return false;
    }
    setWindowTitle(QStringLiteral("报表设计 - %1").arg(QDir::toNativeSeparators(m_path)));
    return true;
}

// Previews the template as it stands in the designer, including unsaved edits.
void TReportDesigner::previewReport()
{
    ReportDocument report;
    report.setDataSource(m_source);
    report.setTemplate(m_t, m_path.isEmpty() ? QDir::currentPath() + QStringLiteral("/未命名.rmf") : m_path);
    if (!report.prepare(this))
        return;
    // The preview holds a pointer to report, which is declared first and so outlives it.
    TReportPreview dlg(&report, this);
    Services::execDialog(&dlg);
}

void TReportDesigner::pageSetup()
{
    if (!Report::askPageSetup(this, m_t.page))
        return;
    setDirty();
    // The canvas width follows the margins: a 210 mm page with 15 mm on each side gives 180 mm, or
    // 720 px.
    rebuild();
}

// QDialog also comes here for Escape and the window's close button, so these ask too. The dialog
// stays open on Cancel and when saving fails or is given up; No discards the changes.
void TReportDesigner::reject()
{
    if (m_dirty) {
        const auto b = Services::message(this, QMessageBox::Question, QStringLiteral("询问"),
                                         QStringLiteral("报表模板已修改，要保存吗？"),
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (b == QMessageBox::Cancel)
            return;
        if (b == QMessageBox::Yes && !save())
            return;
    }
    QDialog::reject();
}
