#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;

// Asks for a search text; the opener sets the prompt and reads the text after "查询".
class TFormspcxts : public QDialog
{
    Q_OBJECT
public:
    explicit TFormspcxts(QWidget *parent = nullptr);
    void setPrompt(const QString &prompt);
    QString text() const;

private:
    QLabel *m_prompt;
    QLineEdit *m_text;
};
