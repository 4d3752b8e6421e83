/*
 * Declares the rights window; the slots do the work of the buttons, while the private methods keep
 * the lists, captions and buttons in step with the chosen operator and active list.
 */
#pragma once
#include <QPalette>
#include <QWidget>

class QLabel;
class QListWidget;
namespace Ui {
class Tyhsqglfm;
}

// Decides which main-menu items each operator may use (rows of yhqxb).
class Tyhsqglfm : public QWidget
{
    Q_OBJECT
public:
    enum class List { None, Main, Sub, Current };

    explicit Tyhsqglfm(QWidget *parent = nullptr);
    ~Tyhsqglfm() override;

    List activeList() const { return m_active; }

public slots:
    void grant();       // "授权"
    void revoke();      // "撤消"
    void revokeAll();   // "全部撤消"
    void grantAll();    // "全部授权"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseCode(const QString &code);
    void reloadRights();
    void fillSubFunctions();
    void activate(List list);
    void nameLists();
    void doubleClicked(List list);
    bool refuseEmptyCode();
    bool refuseAdministratorGrant();
    bool grantFrom(List list, bool reportErrors);
    QString selectedKey(QListWidget *list) const;
    QListWidget *listOf(List list) const;
    QLabel *captionOf(List list) const;
    void closeWindow();

    Ui::Tyhsqglfm *ui;
    // Operator being worked on; empty until one is chosen.
    QString m_code;
    // Set once rights have been loaded for an operator, and not reset afterwards.
    bool m_rightsOpen = false;
    bool m_shown = false;
    // Keeps its value when the focus goes to a button, so grant() still knows its list.
    List m_active = List::None;
    QPalette m_tipPalette;
};
