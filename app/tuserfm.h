#pragma once
#include <QWidget>

class QAction;
class QMenu;
class QTimer;
namespace Ui {
class Tuserfm;
}

// Keeps the operators: add, change, delete, and set or change their passwords.
class Tuserfm : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Browse, New, Edit };

    explicit Tuserfm(QWidget *parent = nullptr);
    ~Tuserfm() override;

    Mode mode() const { return m_mode; }
    QTimer *Timer1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr;

public slots:
    void addOperator();      // "新增"
    void editOperator();     // "修改&E"
    void deleteOperator();   // "删除&D"
    void cancelEdit();       // "取消&U"
    void saveOperator();     // "保存&S"
    void changePassword();   // pop-up item "密码修改"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reopen(const QString &selectCode = QString());
    void fillFromCurrent();
    QString currentCode() const;
    void setEditing(Mode mode);
    void updateCodeReadOnly();
    void closeWindow();

    Ui::Tuserfm *ui;
    Mode m_mode = Mode::Browse;
    QString m_clickedCode;   // code of the grid row last clicked, trimmed and upper-cased
    bool m_shown = false;
    bool m_filling = false;
};
