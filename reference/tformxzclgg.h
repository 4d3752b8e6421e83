#pragma once
#include "app/helpers/trecordeditor.h"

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

public slots:
    void loadUnits();   // "ini"

protected:
    void prepareForm(Mode mode) override;
    void clearForNext() override;
    bool beforeWrite() override;
    void adjustValues(QVariantMap &values, bool insert) override;
    std::unique_ptr<RecordStore> openStore() override;

private:
    void choosePicture();
    void clearPicture();

    Ui::TFormxzclgg *ui;
    QByteArray m_jpeg;   // the chosen picture, read at save
};
