/*
 * Maintains the rows of userk through a grid, three edit boxes and an OperatorStore. The mode
 * decides what the boxes mean: in Browse they mirror the current grid row and are locked, in Edit
 * they change that row except for its code, in New they describe a row that exists nowhere yet.
 * Saving checks the boxes, asks for a password, writes, returns to Browse and reads the grid
 * again. Reading the grid moves its current row, so m_filling mutes the row handler meanwhile.
 * Cancelling or changing rows goes back to the stored values.
 */
#include "app/tuserfm.h"
#include "app/helpers/keyfilters.h"
#include "core/system/operatorstore.h"
#include "app/helpers/services.h"
#include "core/data/tdbhouse.h"
#include "app/tdialogfm.h"
#include "app/tmmlr1_fm.h"
#include "ui_tuserfm.h"
#include <QAction>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

namespace {
const QString Hint = QStringLiteral("提示");

// Made anew for each operation, so it takes the connection dbhouse has at that moment. Keep the
// same object until its lastDbError() has been read.
OperatorStore store() { return OperatorStore(dbhouse->adoacccon()); }
}

Tuserfm::Tuserfm(QWidget *parent) : QWidget(parent), ui(new Ui::Tuserfm)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->Panel1->hide();
    // every column but the password
    ui->DBGrid1->setColumns({{.field = QStringLiteral("dm"), .caption = QStringLiteral("用户代号")},
                             {.field = QStringLiteral("loginuser"), .caption = QStringLiteral("用户姓名")},
                             {.field = QStringLiteral("grant1"), .caption = QStringLiteral("grant1")},
                             {.field = QStringLiteral("userid"), .caption = QStringLiteral("用户ID")},
                             {.field = QStringLiteral("yfjejx"), .caption = QStringLiteral("yfjejx")}});
    ui->DBGrid1->setAccessibleName(QStringLiteral("操作员列表"));
    // Keeps the boxes in step with the grid. The mode goes back to Browse before the boxes are
    // filled, so a half-finished edit can't be saved onto the row just entered.
    connect(ui->DBGrid1, &TListGrid::currentRowChanged, this, [this] {
        // reopen() moves the row while it loads and fills the boxes itself once at the end.
        if (m_filling)
            return;
        // moving to another row drops what was being typed
        if (m_mode != Mode::Browse)
            setEditing(Mode::Browse);
        fillFromCurrent();
    });
    KeyFilter::installDigit(ui->DBEdit3);
    // installed after the digit filter so Enter reaches this window first
    for (QWidget *w : {ui->DBEdit1, ui->DBEdit2, ui->DBEdit3})
        w->installEventFilter(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);
    // Ends the New state that showEvent() starts, through the same button a user would cancel
    // with.
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        ui->BitBtn6->click();
    });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("密码修改"));
    N1->setObjectName(QStringLiteral("N1"));
    connect(N1, &QAction::triggered, this, &Tuserfm::changePassword);
    connect(ui->DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(ui->DBGrid1->viewport()->mapToGlobal(p)); });

    // the visible buttons act through the hidden ones
    connect(ui->spSkinButton1, &QPushButton::clicked, this, &Tuserfm::addOperator);
    // click() also works on a hidden button, but does nothing on a disabled one, so disabling the
    // hidden button switches off its visible partner.
    connect(ui->spSkinButton2, &QPushButton::clicked, ui->BitBtn2, &QPushButton::click);
    connect(ui->spSkinButton3, &QPushButton::clicked, ui->BitBtn3, &QPushButton::click);
    connect(ui->spSkinButton4, &QPushButton::clicked, ui->BitBtn6, &QPushButton::click);
    connect(ui->spSkinButton5, &QPushButton::clicked, ui->BitBtn1, &QPushButton::click);
    connect(ui->spSkinButton6, &QPushButton::clicked, ui->BitBtn7, &QPushButton::click);
    connect(ui->spSkinButton7, &QPushButton::clicked, ui->BitBtn4, &QPushButton::click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tuserfm::saveOperator);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &Tuserfm::editOperator);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &Tuserfm::deleteOperator);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &Tuserfm::cancelEdit);
    connect(ui->BitBtn7, &QPushButton::clicked, N1, &QAction::trigger);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &Tuserfm::closeWindow);

    // Upper-cased because editOperator() compares it with "ADMIN"; a stored " admin " matches as
    // well.
    connect(ui->DBGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        m_clickedCode = ui->DBGrid1->value(index.row(), QStringLiteral("dm")).toString().trimmed().toUpper();
        updateCodeReadOnly();
    });
    connect(ui->DBEdit1, &QLineEdit::textChanged, this, [this] { updateCodeReadOnly(); });
    setEditing(Mode::Browse);
}

Tuserfm::~Tuserfm() { delete ui; }

// Loads the data on the first show only. Later shows, for example after the window was minimised
// or hidden, keep the row and the mode as they are.
void Tuserfm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    reopen();
    // an appended row, dropped again by the timer: the list then shows in browse state
    setEditing(Mode::New);
    Timer1->start();
}

// Runs the grid's query again and puts the current row back on selectCode, or on the row that was
// current when no code is given.
void Tuserfm::reopen(const QString &selectCode)
{
    // Must be read before setQuery(), which replaces the rows currentCode() looks at.
    const QString keep = selectCode.isEmpty() ? currentCode() : selectCode;
    m_filling = true;
    const bool ok = ui->DBGrid1->setQuery(
        dbhouse->adoacccon(), QStringLiteral("select dm, loginuser, grant1, userid, yfjejx from userk order by dm"));
    if (ok && !keep.isEmpty())
        ui->DBGrid1->locate(QStringLiteral("dm"), keep);
    // Cleared before the error message, whose event loop could otherwise run with row changes
    // still ignored.
    m_filling = false;
    if (!ok)
        Services::dbError(ui->DBGrid1->lastDbError(), this);
    fillFromCurrent();
}

QString Tuserfm::currentCode() const { return ui->DBGrid1->currentValue(QStringLiteral("dm")).toString(); }

// Without a current row the boxes become empty, so they never show values of a row that is gone.
void Tuserfm::fillFromCurrent()
{
    const bool has = ui->DBGrid1->currentRowIndex() >= 0;
    auto field = [this, has](const char *name) {
        return has ? ui->DBGrid1->currentValue(QLatin1String(name)).toString() : QString();
    };
    ui->DBEdit1->setText(field("dm"));
    ui->DBEdit2->setText(field("loginuser"));
    ui->DBEdit3->setText(field("userid"));
}

// The one place that changes m_mode, so the locks on the boxes always follow it. New also empties
// the boxes; going to Browse or Edit leaves their text alone, and the caller refills them where
// needed.
void Tuserfm::setEditing(Mode mode)
{
    m_mode = mode;
    // outside "新增" and "修改" nothing typed can reach a stored row
    ui->DBEdit2->setReadOnly(mode == Mode::Browse);
    ui->DBEdit3->setReadOnly(mode == Mode::Browse);
    updateCodeReadOnly();
    if (mode == Mode::New) {
        // The new row has nothing to do with the row clicked earlier; a remembered "ADMIN" would
        // make editOperator() refuse.
        m_clickedCode.clear();
        ui->DBEdit1->clear();
        ui->DBEdit2->clear();
        ui->DBEdit3->clear();
    }
}

void Tuserfm::updateCodeReadOnly()
{
    // a stored operator keeps its code: its rights rows hang on it
    ui->DBEdit1->setReadOnly(m_mode != Mode::New);
}

void Tuserfm::addOperator()
{
    setEditing(Mode::New);
    ui->DBEdit2->setFocus();
}

// Opens the current row for changes. The administrator is refused by the code in the box or by the
// row last clicked.
void Tuserfm::editOperator()
{
    if (OperatorStore::isAdministrator(ui->DBEdit1->text()) || m_clickedCode == QLatin1String("ADMIN")) {
        ui->DBEdit1->setReadOnly(true);
        Services::info(QStringLiteral("超级用户不能修改！"), this);
        return;
    }
    if (currentCode().isEmpty())
        return;
    // New mode emptied the boxes, so they need the stored values again before they stand for the
    // current row.
    if (m_mode == Mode::New)
        fillFromCurrent();
    setEditing(Mode::Edit);
    ui->DBEdit2->setFocus();
}

// The boxes are filled from the grid, not from the database, so no query runs.
void Tuserfm::cancelEdit()
{
    setEditing(Mode::Browse);
    fillFromCurrent();
}

// Saves the row being added or changed. Each refusal before the write leaves mode and typed text
// alone, so the user can correct and save again.
void Tuserfm::saveOperator()
{
    if (m_mode == Mode::Browse)
        return;   // nothing is being added or changed
    const bool isNew = m_mode == Mode::New;
    // The key comes from the grid, not from the box. It is still the row being edited, because
    // moving to another row ends Edit. For a new operator it is empty, which tells checkSave()
    // that there is no own row.
    const QString ownCode = isNew ? QString() : currentCode();
    if (!isNew && ownCode.isEmpty())
        return;   // nothing to save
    // Checked here too, since editOperator() looks at the box and the clicked row, and New mode
    // clears both.
    if (!isNew && OperatorStore::isAdministrator(ownCode)) {
        Services::info(QStringLiteral("超级用户不能修改！"), this);
        return;
    }
    const QString code = ui->DBEdit1->text().trimmed();
    const QString name = ui->DBEdit2->text().trimmed();
    const QString userId = ui->DBEdit3->text();
    OperatorStore s = store();
    // Runs before the password dialog, so nobody types a password for a row that would be refused
    // anyway.
    switch (s.checkSave(code, name, userId, ownCode)) {
    case OperatorStore::SaveCheck::CodeEmpty:
        Services::notice(QStringLiteral("请输入用户代号!"), Hint, this);
        ui->DBEdit1->setFocus();
        return;
    case OperatorStore::SaveCheck::NameEmpty:
        Services::notice(QStringLiteral("请输入用户姓名!"), Hint, this);
        ui->DBEdit2->setFocus();
        return;
    case OperatorStore::SaveCheck::UserIdEmpty:
        Services::notice(QStringLiteral("请输入用户ID号!"), Hint, this);
        ui->DBEdit3->setFocus();
        return;
    case OperatorStore::SaveCheck::UserIdLength:
        Services::notice(QStringLiteral("输入用户ID号长度应为3位!"), Hint, this);
        ui->DBEdit3->setFocus();
        return;
    case OperatorStore::SaveCheck::UserIdTaken:
        Services::info(QStringLiteral("用户ID不能重复！"), this);
        return;
    case OperatorStore::SaveCheck::Ok:
        break;
    }

    TDialogfm dialog(this);
    if (Services::execDialog(&dialog) != QDialog::Accepted)
        return;   // no password given: nothing is saved
    const QString password = dialog.password();
    // Only a new operator needs one here; for an existing operator an empty password is passed on
    // to update().
    if (isNew && password.isEmpty()) {
        // an operator without a password could never log in
        Services::notice(QStringLiteral("请输入密码"), Hint, this);
        return;
    }
    const bool ok = isNew ? s.insert(code, name, userId, password) : s.update(ownCode, name, userId, password);
    if (!ok) {
        Services::dbError(s.lastDbError(), this, QStringLiteral("用户重复，请重新输入!"), Hint);
        // Unlike the refusals above, a failed write drops what was typed and shows the stored row
        // again.
        cancelEdit();
        return;
    }
    setEditing(Mode::Browse);
    // After adding code 07 the list is read again in dm order and 07 becomes the current row;
    // after a change the same row stays current.
    reopen(isNew ? code : ownCode);
}

// Deletes the current row. The last operator is refused before the question, the administrator
// only after it was answered with yes.
void Tuserfm::deleteOperator()
{
    if (m_mode == Mode::New) {
        // the row being added is the one to delete: the stored one shown before stays
        if (Services::ask(QStringLiteral("您确定要删除该记录吗？!"), Hint, this))
            cancelEdit();
        return;
    }
    // Puts the stored values back first, so the question is asked about the row as it is stored.
    if (m_mode != Mode::Browse)
        cancelEdit();
    OperatorStore s = store();
    const QString code = currentCode();
    // Counted in the table rather than in the grid, which may be older than the rows. A count of 1
    // stops here whoever that operator is.
    const int n = s.count();
    if (n == 1) {
        Services::notice(QStringLiteral("系统至少要有一条用户登录记录!"), Hint, this);
        return;
    }
    if (n <= 0 || ui->DBGrid1->rowCount() == 0 || code.isEmpty()) {
        Services::notice(QStringLiteral("没有数据记录可删除了!"), Hint, this);
        return;
    }
    if (!Services::ask(QStringLiteral("您确定要删除该记录吗？!"), Hint, this))
        return;
    if (OperatorStore::isAdministrator(code)) {
        Services::notice(QStringLiteral("超级用户，不能删除!"), Hint, this);
        return;
    }
    if (!s.remove(code)) {
        Services::dbError(s.lastDbError(), this);
        return;
    }
    reopen();
}

// Works on the code in DBEdit1, which in Browse is that of the current row.
void Tuserfm::changePassword()
{
    Tmmlr1_fm dialog(this);
    Services::execDialog(&dialog);
    // The dialog fills both strings only when confirmed, so empty ones mean it was cancelled and
    // its result code need not be checked.
    if (dialog.oldPassword().isEmpty() || dialog.newPassword().isEmpty())
        return;
    OperatorStore s = store();
    switch (s.changePassword(ui->DBEdit1->text().trimmed(), dialog.oldPassword(), dialog.newPassword())) {
    case OperatorStore::PasswordChange::Changed:
        Services::info(QStringLiteral("密码成功更改！"), this);
        break;
    case OperatorStore::PasswordChange::WrongOldPassword:
        Services::info(QStringLiteral("原密码输入不对！"), this);
        break;
    case OperatorStore::PasswordChange::Failed:
        Services::dbError(s.lastDbError(), this);
        break;
    }
}

// Enter walks from code to name to user ID and then presses save. In Browse that last step does
// nothing, because saveOperator() returns at once.
bool Tuserfm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->DBEdit1)
                ui->DBEdit2->setFocus();
            else if (watched == ui->DBEdit2)
                ui->DBEdit3->setFocus();
            else if (watched == ui->DBEdit3)
                ui->BitBtn1->click();
            else
                return QWidget::eventFilter(watched, event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Inside an MDI area the widget sits in a frame; closing that frame removes both, while closing
// just the widget is for use as a plain window.
void Tuserfm::closeWindow()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}
