/*
 * Carries the program from the first show of its main window through login to exit, and hosts the
 * child windows in an MDI area. Menus are built and buttons wired from the MenuTable tables, and a
 * click ends in a target found by name that receives this window. The first show opens the local
 * database and starts a timer, which runs the login; the login's signal sets the rights. Rights
 * are kept in m_disabled by item name, where gated buttons look them up. A ChildFrame around each
 * child empties its instance variable when it goes.
 */
#include "program/tformmain.h"
#include "ui_tformmain.h"
#include "app/helpers/requirechild.h"
#include "app/tformxtbf.h"
#include "core/data/appconst.h"
#include "core/data/apppaths.h"
#include "core/files/databasebackup.h"
#include "core/data/menutable.h"
#include "program/menutargets.h"
#include "core/system/operatorlogin.h"
#include "core/data/session.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include "program/tloginfm.h"
#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

ChildFrame::ChildFrame(QWidget *window, std::function<void()> clearInstance) : m_clear(std::move(clearInstance))
{
    setWidget(window);
    setAttribute(Qt::WA_DeleteOnClose);
}

// Covers a frame deleted without an accepted close, as the main window's destructor does; after an
// accepted close m_clear is already null, so the callback runs once.
ChildFrame::~ChildFrame()
{
    if (m_clear)
        m_clear();
}

void ChildFrame::closeEvent(QCloseEvent *event)
{
    // Closing the frame also closes its window, and that Close event passes through eventFilter;
    // the flag keeps the filter from taking it for a close the window began and calling close()
    // again.
    m_closing = true;
    QMdiSubWindow::closeEvent(event);   // asks the window itself first
    m_closing = false;
    // Dropped after use because WA_DeleteOnClose destroys the frame later, when the variable may
    // already hold a newer window.
    if (event->isAccepted() && m_clear) {
        m_clear();
        m_clear = nullptr;
    }
}

// Notices a window that closes itself, which takes two events: Close sets m_windowClosing, and the
// HideToParent after an agreed close then closes the frame. A hide without a Close before it
// leaves the frame alone.
bool ChildFrame::eventFilter(QObject *object, QEvent *event)
{
    const bool handled = QMdiSubWindow::eventFilter(object, event);
    if (object != widget() || m_closing)
        return handled;
    if (event->type() == QEvent::Close) {
        // the window's close() asks it first; a refusal leaves it shown, and the mark ends
        // with this round of the event loop
        m_windowClosing = true;
        // Queued so that the mark outlasts this Close event: the hide comes after the filter has
        // returned, and clearing the mark here would miss it.
        QMetaObject::invokeMethod(
            this, [this] { m_windowClosing = false; }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::HideToParent && m_windowClosing) {
        m_windowClosing = false;   // it agreed and hides: the empty frame goes too
        close();
    }
    return handled;
}

TFormmain::TFormmain(QWidget *parent) : QMainWindow(parent), ui(new Ui::TFormmain)
{
    ui->setupUi(this);
    setWindowTitle(AppConst::ProductTitle);

    // Image1: the background of the client area, stretched over it
    QLinearGradient background(0, 0, 1, 1);
    background.setCoordinateMode(QGradient::StretchToDeviceMode);
    background.setColorAt(0, QColor(0x2f, 0x5d, 0x8a));
    background.setColorAt(1, QColor(0xc9, 0xd9, 0xea));
    ui->mdiArea->setBackground(background);

    buildMenus();
    buildStatusBar();
    wireButtons(MenuTable::toolButtons());
    wireButtons(MenuTable::navigationButtons());

    ui->ExPanel1->setVisible(false);
    connect(ui->ExPanel1RollUp, &QToolButton::toggled, this, [this](bool rolledUp) {
        ui->ExPanel1Body->setVisible(!rolledUp);
        ui->ExPanel1RollUp->setText(rolledUp ? QStringLiteral("▼") : QStringLiteral("▲"));
    });

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &TFormmain::Timer1Timer);
}

TFormmain::~TFormmain()
{
    // child windows go first, while the main window's members still exist
    const auto subs = ui->mdiArea->subWindowList();
    for (QMdiSubWindow *s : subs)
        delete s;
    delete ui;
}

void TFormmain::buildMenus()
{
    // Menus go in first, since each item finds its menu by name in this map. Every item must name
    // a menu of the table, as value() gives null for any other name.
    QHash<QString, QMenu *> menus;
    for (const MenuEntry &m : MenuTable::menus()) {
        QMenu *menu = ui->MainMenu1->addMenu(QString::fromUtf8(m.caption));
        menu->setObjectName(QString::fromUtf8(m.name));
        menu->menuAction()->setObjectName(QString::fromUtf8(m.name));
        menu->menuAction()->setVisible(m.visible);
        menus.insert(menu->objectName(), menu);
    }
    for (const MenuItemEntry &e : MenuTable::items()) {
        QMenu *menu = menus.value(QString::fromUtf8(e.menu));
        const QString name = QString::fromUtf8(e.name);
        QAction *a = MenuTable::isSeparator(e) ? menu->addSeparator() : menu->addAction(QString::fromUtf8(e.caption));
        a->setObjectName(name);
        a->setVisible(e.visible);
        if (*e.shortcut)
            a->setShortcut(QKeySequence(QString::fromUtf8(e.shortcut)));
        if (!MenuTable::isSeparator(e))
            connect(a, &QAction::triggered, this, [this, name] { runItem(name); });
        m_items.insert(name, a);
        addAction(a);   // shortcuts work while the menu is closed
    }
}

void TFormmain::buildStatusBar()
{
    struct Panel {
        const char *text;
        int width;
        bool centred;
    };
    // Captions sit at indexes 0 and 2 and their values at 1 and 3, which applyLogin fills by
    // number; a panel put in between would shift them.
    static const Panel panels[] = {
        {"当前操作员：", 160, true}, {"", 160, false}, {"日期：", 160, true}, {"", 160, false}, {"", 190, false}};
    int i = 0;
    for (const Panel &p : panels) {
        auto *label = new QLabel(QString::fromUtf8(p.text), ui->sb1);
        label->setObjectName(QStringLiteral("sb1Panel%1").arg(i++));
        label->setFixedWidth(p.width);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (p.centred)
            label->setAlignment(Qt::AlignCenter);
        ui->sb1->addWidget(label);
        m_panels << label;
    }
}

void TFormmain::wireButtons(const std::vector<PanelButtonEntry> &buttons)
{
    for (const PanelButtonEntry &b : buttons) {
        auto *button = requireChild<QPushButton>(this, QString::fromUtf8(b.name));
        button->setVisible(b.visible);
        const PanelButtonEntry *entry = &b;   // table entries live for the program
        connect(button, &QPushButton::clicked, this, [this, entry] { runButton(*entry); });
    }
}

// The right is checked first, so a refused click never touches the server, and the reconnect comes
// before the action that may need it. With sameAs the button acts as that menu item; otherwise its
// own name selects the target.
void TFormmain::runButton(const PanelButtonEntry &b)
{
    if (b.gate) {
        if (!itemEnabled(QString::fromUtf8(b.gate))) {
            Services::info(QStringLiteral("您没有此操作权限"), this);
            return;
        }
    }
    if (b.reconnectFirst && dbhouse && !dbhouse->serverConnected())
        dbhouse->Reconnect();
    if (b.sameAs) {
        runItem(QString::fromUtf8(b.sameAs));
        return;
    }
    if (const MenuTarget target = MenuTargets::of(b.name))
        target(*this);
}

// Checks no rights itself: a disabled QAction emits no triggered signal, and buttons are held back
// by their gate in runButton. A name that is not in the table, or has no target, does nothing.
void TFormmain::runItem(const QString &name)
{
    const QByteArray n = name.toUtf8();
    if (!MenuTable::item(n.constData()))
        return;
    if (const MenuTarget target = MenuTargets::of(n.constData()))
        target(*this);
}

void TFormmain::addChild(QWidget *w, std::function<void()> clearInstance)
{
    auto *frame = new ChildFrame(w, std::move(clearInstance));
    ui->mdiArea->addSubWindow(frame);
    frame->move(ChildFormLeft, ChildFormTop);
    frame->showMaximized();
}

// Asks every child to close, including one of the kind about to be opened. An accepted close
// empties the instance variable, so openChild builds a new window; after a refusal openChild
// returns the old one.
void TFormmain::CloseOtherChildren()
{
    const auto subs = ui->mdiArea->subWindowList();
    for (QMdiSubWindow *s : subs)
        s->close();
}

void TFormmain::CloseAllChildren() { CloseOtherChildren(); }

void TFormmain::OpenHelpFolder() { Services::openFolder(AppPaths::inPrograms(QStringLiteral("操作说明"))); }

// No set at all, as without dbhouse, enables every item, while an empty set disables every item.
// The always-available names must come after the loop, which may have just disabled them.
void TFormmain::ApplyRights(const QString &code)
{
    const std::optional<QSet<QString>> granted =
        dbhouse ? Rights::grantedItems(dbhouse->adoacccon(), code) : std::optional<QSet<QString>>();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        setItemEnabled(it.key(), !granted || granted->contains(it.key()));
    EnableAlwaysAvailableItems();
}

void TFormmain::EnableAlwaysAvailableItems()
{
    for (const QString &name : Rights::AlwaysEnabled)
        setItemEnabled(name, true);
}

void TFormmain::setItemEnabled(const QString &name, bool on)
{
    QAction *a = menuItem(name);
    if (!a)
        return;
    a->setEnabled(on);
    if (on)
        m_disabled.remove(name);
    else
        m_disabled.insert(name);
}

// An unknown name counts as disabled, so a button whose gate names no item is refused.
bool TFormmain::itemEnabled(const QString &name) const { return m_items.contains(name) && !m_disabled.contains(name); }

void TFormmain::setStatusPanel(int index, const QString &text)
{
    if (index >= 0 && index < m_panels.size())
        m_panels[index]->setText(text);
}

QString TFormmain::statusPanel(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index]->text() : QString();
}

QAction *TFormmain::menuItem(const QString &name) const { return m_items.value(name); }

QMdiArea *TFormmain::mdiArea() const { return ui->mdiArea; }

// Does the start-up work once; later shows return early. Each step guards the next: settings
// problem, interrupted restore, local database. A failing step queues the close and returns before
// the timer starts, so no login appears.
void TFormmain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // dates: every window formats and parses through AppConst::DateFormat; the desktop's
    // own locale settings are left alone
    if (Global && !Global->ConnectionProblem.isEmpty()) {
        // never on to another database than the one the file meant
        Services::error(Global->ConnectionProblem, this);
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // a restore that a kill stopped is completed (or undone) before any database opens
    const DatabaseBackup::Result interrupted = DatabaseBackup::finishInterrupted();
    if (!interrupted.message.isEmpty())
        Services::detailed(interrupted.message, interrupted.details, this, QString(),
                           interrupted.ok ? QMessageBox::Information : QMessageBox::Critical);
    if (!interrupted.ok) {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    QString error;
    if (!dbhouse || !dbhouse->openLocal(&error)) {
        if (dbhouse && dbhouse->lastLocalFailure().kind == Tdbhouse::OpenFailure::Kind::Newer)
            Services::detailed(error, QString(), this, QString(), QMessageBox::Critical);
        else   // the file and the cause under the details
            Services::detailed(QStringLiteral("bddata error"), error, this, QString(), QMessageBox::Information);
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    if (Global) {
        if (Global->strautopath.isEmpty())
            Global->strautopath = AppPaths::inPrograms(QStringLiteral("backup"));
        Global->SaveSettings();
    }
    m_timer1->start();
}

// The login announces its check while its dialog is still open, so applyLogin runs before
// execDialog returns. Tloginfm's constructor resets LoginSucceeded, so however the dialog ends
// without a pass, the main window closes.
void TFormmain::Timer1Timer()
{
    m_timer1->stop();
    {
        Tloginfm login(this);
        connect(&login, &Tloginfm::passwordChecked, this, &TFormmain::applyLogin);
        Services::execDialog(&login);
    }
    if (!LoginSucceeded)
        close();
}

// Runs after a wrong password as well, since the signal reports completed checks, not passed ones;
// LoginSucceeded decides whether the program goes on.
void TFormmain::applyLogin(const QString &operatorCode)
{
    ApplyRights(operatorCode);
    EnableAlwaysAvailableItems();
    setStatusPanel(1, operatorCode);
    setStatusPanel(3, Services::today().toString(AppConst::DateFormat));
}

void TFormmain::closeEvent(QCloseEvent *event)
{
    if (Global && !Global->strautopath.isEmpty() && !QDir(Global->strautopath).exists())
        QDir().mkdir(Global->strautopath);   // one level; a missing parent stays missing
    // the server's last writes (its statistics) go in before the copy, so that a copy made now
    // is still current at the next exit
    if (dbhouse)
        dbhouse->disconnectServer();
    // The copy is made only after a successful login, and its outcome does not stop the exit: the
    // close is accepted either way.
    if (LoginSucceeded) {
        const QString line = AutoBackup(this);
        if (!line.isEmpty())
            ui->sb1->showMessage(line);
    }
    event->accept();
}
