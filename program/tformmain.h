#pragma once
#include "program/tchildhost.h"
#include <QHash>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QSet>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QTimer;
struct PanelButtonEntry;

namespace Ui {
class TFormmain;
}

// The MDI frame of a child window: when its close is accepted it clears the form instance
// variable at once, so the next opening creates a fresh window before the old one is freed.
// A window that closes itself ("返回") takes its frame with it.
class ChildFrame : public QMdiSubWindow
{
    Q_OBJECT
public:
    ChildFrame(QWidget *window, std::function<void()> clearInstance);
    ~ChildFrame() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    std::function<void()> m_clear;
    bool m_closing = false;         // the frame's own close, asking its window
    bool m_windowClosing = false;   // the window's own close, until it hides or refuses
};

// The program's main window: MDI frame of the list windows, main menu, tool buttons,
// status bar; starts the login and applies the operator's rights.
class TFormmain : public QMainWindow, public TChildHost
{
    Q_OBJECT
public:
    explicit TFormmain(QWidget *parent = nullptr);
    ~TFormmain() override;

    // the child windows: TChildHost
    void CloseOtherChildren() override;
    void CloseAllChildren() override;
    void OpenHelpFolder() override;
    QWidget *hostWindow() override { return this; }

    // Enables the second-level menu items the operator may use.
    void ApplyRights(const QString &code);
    // After every completed password check: help, support and exit stay usable.
    void EnableAlwaysAvailableItems();
    void setStatusPanel(int index, const QString &text);
    QString statusPanel(int index) const;

    QAction *menuItem(const QString &name) const;
    // The rights state of an item; unlike QAction::isEnabled it holds for hidden items too.
    bool itemEnabled(const QString &name) const;
    QMdiArea *mdiArea() const;
    QTimer *loginTimer() const { return m_timer1; }

public slots:
    void Timer1Timer();
    // The login's completed password check: rights, the always-usable items, status bar.
    void applyLogin(const QString &operatorCode);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void wireButtons(const std::vector<PanelButtonEntry> &buttons);
    void runButton(const PanelButtonEntry &b);
    void runItem(const QString &name);
    void addChild(QWidget *w, std::function<void()> clearInstance) override;

    Ui::TFormmain *ui;
    QTimer *m_timer1 = nullptr;
    void setItemEnabled(const QString &name, bool on);

    QHash<QString, QAction *> m_items;
    QSet<QString> m_disabled;
    QList<QLabel *> m_panels;
    bool m_shownOnce = false;
};
