#pragma once
#include <QObject>

class QPlainTextEdit;
class QPushButton;
class QWidget;
class TListGrid;

// The two message buttons of a member list, "单个发短信" and "批量发短信", with the failure
// panel beside them: the owner's .ui holds the grid (with khkh, khxm and khsj among its
// fields), the buttons BitBtn4 and BitBtn5, and the hidden panel Panel1 with Memo1, BitBtn7
// "清空" and BitBtn8 "隐藏"; this wires them.
class TSmsButtons : public QObject
{
    Q_OBJECT
public:
    struct Controls {
        TListGrid *grid;
        QPushButton *single, *batch;   // BitBtn4, BitBtn5
        QWidget *panel;                // Panel1, with the failures
        QPlainTextEdit *memo;          // Memo1
        QPushButton *clear, *hide;     // BitBtn7, BitBtn8
        // The controls of a member list's form, by the names above.
        template <class Form>
        static Controls of(Form *ui)
        {
            return {ui->DBGrid1, ui->BitBtn4, ui->BitBtn5, ui->Panel1, ui->Memo1, ui->BitBtn7, ui->BitBtn8};
        }
    };

    TSmsButtons(QWidget *owner, const Controls &controls);

    static inline const QString NotConnected = QStringLiteral("发短信设备没有正确连接，请先检查设备,退出软件再进入！");
    static inline const QString Sent = QStringLiteral("发送成功！");

public slots:
    void sendSingle();
    void sendBatch();

private:
    bool ready() const;
    void startFailureList();
    void addFailure(const QString &line);
    QString signed_(const QString &text) const;

    QWidget *m_owner;
    TListGrid *m_grid;
    QWidget *m_panel;
    QPlainTextEdit *m_memo;
};
