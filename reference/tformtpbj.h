#pragma once
#include <QDialog>
#include <QList>
#include <QSqlDatabase>

namespace Ui {
class TFormtpbj;
}

// The picture preview: one material's pictures, large, with zoom, fit, stepping and saving.
class TFormtpbj : public QDialog
{
    Q_OBJECT
public:
    explicit TFormtpbj(QWidget *parent = nullptr);
    ~TFormtpbj() override;

    // The pictures of material `clbh` in insertion order, starting on picture `startIid`
    // (the first one when it is not among them).
    void setPictures(QSqlDatabase db, const QString &clbh, int startIid);
    int currentIid() const;

    Ui::TFormtpbj *ui;

public slots:
    void previous();
    void next();
    void download();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showCurrent();

    QSqlDatabase m_db;
    QList<int> m_iids;
    int m_index = -1;
    QByteArray m_data;
};
