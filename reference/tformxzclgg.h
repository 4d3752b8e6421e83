#pragma once
#include "app/helpers/trecordeditor.h"
#include <QVariant>
#include <functional>

namespace Ui {
class TFormxzclgg;
}

// The material editor: enters a new raw material with its price (and a picture) under the
// category chosen in the price list, or changes the list's current material.
class TFormxzclgg : public TRecordEditor
{
    Q_OBJECT
public:
    explicit TFormxzclgg(QWidget *parent = nullptr);
    ~TFormxzclgg() override;

    // The category the list window hands over through its four node labels.
    void setCategory(const QString &nodeCaption, const QString &nodeIndex, const QString &parentCaption,
                     const QString &parentIndex);
    // Ready for new materials: fields empty, today's date, code editable.
    void prepareNew();
    // Ready to change a material, given the fields of its row of g_ycljgb (iid included).
    void prepareEdit(const std::function<QVariant(const QString &)> &field);

    Ui::TFormxzclgg *ui;

signals:
    // A row was written; the list reruns its statement.
    void saved();

public slots:
    void save();
    void loadUnits();

protected:
    void clearForNext() override;

private:
    void choosePicture();
    void clearPicture();

    int m_iid = 0;
};
