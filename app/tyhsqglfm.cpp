/*
 * Grants and revokes menu functions for one operator, chosen in the combo box. Look1 holds the
 * main functions, look3 the sub-functions of the current main one, Look2 what the operator has
 * now. The list that last got the focus is the active one: it decides whether the grant or the
 * revoke buttons are enabled and what a grant applies to. Each change goes through a RightsAdmin
 * and is followed by reloadRights(), so Look2 shows what is stored. An operator must be chosen
 * first; until then the actions are refused.
 */
#include "app/tyhsqglfm.h"
#include "core/system/operatorstore.h"
#include "core/system/rightsadmin.h"
#include "app/helpers/services.h"
#include "core/data/tdbhouse.h"
#include "ui_tyhsqglfm.h"
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QToolTip>

namespace {
const QString Hint = QStringLiteral("提示");
RightsAdmin admin() { return RightsAdmin(dbhouse->adoacccon()); }

// The caption is what the user reads; the name kept under Qt::UserRole is the key handed back to
// RightsAdmin. Selecting the first row gives selectedKey() a result whenever the list has rows.
void fill(QListWidget *list, const QList<RightsAdmin::Function> &functions)
{
    list->clear();
    for (const RightsAdmin::Function &f : functions) {
        auto *item = new QListWidgetItem(f.caption, list);
        item->setData(Qt::UserRole, f.name);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
}
}

Tyhsqglfm::Tyhsqglfm(QWidget *parent) : QWidget(parent), ui(new Ui::Tyhsqglfm)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // The tooltip palette belongs to the whole application, so the old one is kept for the
    // destructor to put back.
    m_tipPalette = QToolTip::palette();
    QPalette tip = m_tipPalette;
    tip.setColor(QPalette::ToolTipBase, QColor(221, 26, 99));
    QToolTip::setPalette(tip);
    // Reaches only widgets that exist already, so it has to follow setupUi().
    for (QWidget *w : findChildren<QWidget *>())
        w->setToolTipDuration(4000);

    // Focus events arrive at the list, mouse events at its viewport, so both are watched.
    for (QListWidget *l : {ui->Look1, ui->look3, ui->Look2}) {
        l->installEventFilter(this);
        l->viewport()->installEventFilter(this);
    }
    ui->ComboBox1->installEventFilter(this);
    nameLists();
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this, [this](int i) {
        // An index of -1 means no choice and must not replace the operator code.
        if (i >= 0)
            chooseCode(ui->ComboBox1->itemText(i));
    });
    connect(ui->Look1, &QListWidget::currentRowChanged, this, [this] { fillSubFunctions(); });
    connect(ui->SB1, &QPushButton::clicked, this, &Tyhsqglfm::grant);
    connect(ui->SB3, &QPushButton::clicked, this, &Tyhsqglfm::revoke);
    connect(ui->SB4, &QPushButton::clicked, this, &Tyhsqglfm::revokeAll);
    connect(ui->sb2, &QPushButton::clicked, this, &Tyhsqglfm::grantAll);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tyhsqglfm::closeWindow);
}

Tyhsqglfm::~Tyhsqglfm()
{
    QToolTip::setPalette(m_tipPalette);
    delete ui;
}

// Fills the lists on the first show only; later shows keep the chosen operator and selections.
void Tyhsqglfm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    ui->ComboBox1->setFocus();
    const RightsAdmin a = admin();
    fill(ui->Look1, a.mainFunctions());
    // Needed for an empty Look1, where no row change would trigger it.
    fillSubFunctions();
    // A combo box selects its first item when items are added to an empty one. Unblocked, that
    // would choose the first operator without the user having done so.
    QSignalBlocker block(ui->ComboBox1);
    ui->ComboBox1->clear();
    ui->ComboBox1->addItems(a.operatorCodes());
    ui->ComboBox1->setCurrentIndex(-1);
}

void Tyhsqglfm::fillSubFunctions() { fill(ui->look3, admin().subFunctions(selectedKey(ui->Look1))); }

QString Tyhsqglfm::selectedKey(QListWidget *list) const
{
    const QListWidgetItem *item = list->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// m_code has to be set first, because reloadRights() reads it.
void Tyhsqglfm::chooseCode(const QString &code)
{
    m_code = code;
    reloadRights();
    ui->Edit1->setText(admin().operatorName(code));
    ui->Look1->setCursor(Qt::PointingHandCursor);
    ui->look3->setCursor(Qt::PointingHandCursor);
}

// Reads the operator's rights again and tries to keep the same function selected. If B was
// selected among A, B, C and is revoked, no row matches any more and the selection stays on A,
// where fill() put it.
void Tyhsqglfm::reloadRights()
{
    if (m_code.isEmpty())
        return;
    // Has to be taken before fill() clears the list.
    const QString keep = selectedKey(ui->Look2);
    fill(ui->Look2, admin().rights(m_code));
    for (int r = 0; r < ui->Look2->count(); ++r)
        if (ui->Look2->item(r)->data(Qt::UserRole).toString() == keep)
            ui->Look2->setCurrentRow(r);
    m_rightsOpen = true;
}

// A list view takes no name from its caption label, and the red caption is lost on a
// screen reader: the name says which list "授权" works on.
void Tyhsqglfm::nameLists()
{
    for (List l : {List::Main, List::Sub, List::Current}) {
        const QString caption = captionOf(l)->text();
        listOf(l)->setAccessibleName(l == m_active ? caption + QStringLiteral("（当前操作列表）") : caption);
    }
}

QListWidget *Tyhsqglfm::listOf(List list) const
{
    switch (list) {
    case List::Main:
        return ui->Look1;
    case List::Sub:
        return ui->look3;
    case List::Current:
        return ui->Look2;
    case List::None:
        break;
    }
    return nullptr;
}

// Pairs with listOf(): the same value must lead to a list and to its own caption. Both return null
// for None.
QLabel *Tyhsqglfm::captionOf(List list) const
{
    switch (list) {
    case List::Main:
        return ui->Label1;
    case List::Sub:
        return ui->Label5;
    case List::Current:
        return ui->Label2;
    case List::None:
        break;
    }
    return nullptr;
}

// Marks the list as the active one and sets the buttons to match. It must get a real list: None
// would lead to a null listOf() once rights are loaded.
void Tyhsqglfm::activate(List list)
{
    m_active = list;
    for (List l : {List::Main, List::Sub, List::Current}) {
        QLabel *caption = captionOf(l);
        QPalette p = caption->palette();
        p.setColor(QPalette::WindowText, l == list ? QColor(Qt::red) : QColor(Qt::black));
        caption->setPalette(p);
    }
    // Comes after m_active is set, since the names mark the active list by it.
    nameLists();
    if (list == List::Current) {
        ui->SB1->setEnabled(false);
        ui->sb2->setEnabled(false);
        ui->SB3->setEnabled(true);
        ui->SB4->setEnabled(true);
        return;
    }
    // Without an operator the caption turns red but the buttons stay as they were. Coming back
    // from the combo box gives the list the focus again, which runs this anew with the operator
    // now chosen.
    const bool ready = !m_code.isEmpty() && (list == List::Sub || m_rightsOpen);
    if (ready) {
        ui->SB1->setEnabled(true);
        ui->sb2->setEnabled(true);
        ui->SB3->setEnabled(false);
        ui->SB4->setEnabled(false);
        listOf(list)->setCursor(Qt::PointingHandCursor);
    }
}

bool Tyhsqglfm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->ComboBox1) {
        // Leaving the combo box refreshes the rights even if the choice did not change.
        if (event->type() == QEvent::FocusOut && !m_code.isEmpty())
            reloadRights();
        return QWidget::eventFilter(watched, event);
    }
    List list = List::None;
    for (List l : {List::Main, List::Sub, List::Current})
        if (watched == listOf(l) || watched == listOf(l)->viewport())
            list = l;
    if (list == List::None)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        activate(list);
        break;
    case QEvent::MouseButtonPress:
        // a click gives the list the focus
        listOf(list)->setFocus(Qt::MouseFocusReason);
        // setFocus() normally activates the list through FocusIn; this covers a list that had the
        // focus already and so gets no such event.
        if (m_active != list)
            activate(list);
        break;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (m_active != list)
                activate(list);
            doubleClicked(list);
            // Consumed, so the list does not handle the double click a second time.
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool Tyhsqglfm::refuseEmptyCode()
{
    if (!m_code.isEmpty())
        return false;
    Services::info(QStringLiteral("代号不能为空！"), this);
    return true;
}

bool Tyhsqglfm::refuseAdministratorGrant()
{
    // the administrator is never restricted: rows for it would do nothing
    if (!OperatorStore::isAdministrator(m_code))
        return false;
    Services::notice(QStringLiteral("超级用户拥有全部权限，无需授权！"), Hint, this);
    return true;
}

// Grants from the main or the sub-function list; false when a precondition failed.
bool Tyhsqglfm::grantFrom(List list, bool reportErrors)
{
    if (ui->Look1->count() == 0 || !ui->SB1->isEnabled())
        return false;
    const QString main = selectedKey(ui->Look1);
    if (main.isEmpty())
        return false;
    RightsAdmin a = admin();
    bool ok = true;
    if (list == List::Main) {
        ok = a.grantMain(m_code, main);
    } else if (list == List::Sub) {
        const QString sub = selectedKey(ui->look3);
        if (sub.isEmpty())
            return false;
        ok = a.grantSub(m_code, main, sub);
    } else {
        return false;
    }
    if (!ok && reportErrors)
        Services::dbError(a.lastDbError(), this);
    reloadRights();
    return true;
}

void Tyhsqglfm::grant()
{
    if (refuseEmptyCode() || refuseAdministratorGrant())
        return;
    if (m_active == List::Main || m_active == List::Sub)
        grantFrom(m_active, m_active == List::Main);
}

// The shortcut for the buttons: it revokes in Look2 and grants in the other two. revoke() does its
// own checks, so it is called before those for granting.
void Tyhsqglfm::doubleClicked(List list)
{
    if (list == List::Current) {
        revoke();
        return;
    }
    if (refuseEmptyCode() || refuseAdministratorGrant())
        return;
    // False means no row or no ready state, not a database error, which grantFrom() has already
    // reported.
    if (!grantFrom(list, true))
        Services::notice(QStringLiteral("没有选择权限等级，操作无效!"), Hint, this, QMessageBox::Critical);
    reloadRights();
}

void Tyhsqglfm::revoke()
{
    if (refuseEmptyCode())
        return;
    if (OperatorStore::isAdministrator(m_code)) {
        Services::info(QStringLiteral("超级用户不能修改!"), this);
        return;
    }
    const QString function = selectedKey(ui->Look2);
    // Nothing selected, for instance an operator without rights, ends quietly.
    if (!m_rightsOpen || function.isEmpty())
        return;
    RightsAdmin a = admin();
    if (!a.revoke(m_code, function))
        Services::dbError(a.lastDbError(), this);
    reloadRights();
}

void Tyhsqglfm::revokeAll()
{
    if (refuseEmptyCode())
        return;
    if (OperatorStore::isAdministrator(m_code)) {
        Services::info(QStringLiteral("超级用户不能修改!"), this);
        return;
    }
    RightsAdmin a = admin();
    if (!a.revokeAll(m_code)) {
        Services::dbError(a.lastDbError(), this);
        // Returns before the success message; Look2 keeps its rows.
        return;
    }
    Services::info(QStringLiteral("用户权限删除成功！"), this);
    reloadRights();
}

void Tyhsqglfm::grantAll()
{
    if (refuseEmptyCode() || refuseAdministratorGrant())
        return;
    RightsAdmin a = admin();
    if (!a.grantAll(m_code))
        Services::dbError(a.lastDbError(), this);
    reloadRights();
}

void Tyhsqglfm::closeWindow()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}
