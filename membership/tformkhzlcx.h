#pragma once
#include <QWidget>

class QLabel;
class QSqlRecord;
namespace Ui {
class TFormkhzlcx;
}

// The member list: search by name, mnemonic, card number and telephone, add, change and
// delete members, export the list and send them text messages.
class TFormkhzlcx : public QWidget
{
    Q_OBJECT
public:
    explicit TFormkhzlcx(QWidget *parent = nullptr);
    ~TFormkhzlcx() override;

    static inline const QString DeleteQuestion = QStringLiteral("您确定要删除此条记录吗？");

public slots:
    void search();         // "查询": card numbers too
    void newMember();      // "新增"
    void editMember();     // "修改"
    void deleteMember();   // "删除"
    void exportList();     // "导出Excel"

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool hasRows() const;
    void load(bool withCard);
    // The last search again, back on the row with this iid when it is still listed.
    void reload(int iid);
    void openEditor(const QSqlRecord *row);

    Ui::TFormkhzlcx *ui;
    QLabel *m_count = nullptr;
    bool m_shown = false;
};
