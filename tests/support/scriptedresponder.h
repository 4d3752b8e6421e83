#pragma once
#include "app/helpers/services.h"
#include <QList>
#include <QStringList>
#include <functional>

// Stands in for the person at the desk: answers questions and file dialogs from queues,
// runs modal dialogs through scripted handlers and keeps every text that was shown.
class ScriptedResponder : public UiResponder
{
public:
    struct Shown {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QString details = {};   // the hidden part of a detailed box
    };
    using DialogHandler = std::function<int(QDialog *)>;

    QList<Shown> shown;
    QList<QMessageBox::StandardButton> answers;   // for boxes with more than one button
    QStringList fileNames;                        // open, save and folder dialogs, in turn
    QList<DialogHandler> dialogs;                 // modal dialogs, in turn
    QList<QUrl> opened;
    bool refuseOpen = false;   // the desktop cannot open what it is given
    QStringList unexpected;    // boxes or dialogs nobody scripted
    QDateTime fixedNow;        // invalid: the real clock

    QStringList texts() const;
    QString lastText() const;
    void clear();

    QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    void detailedMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                         const QString &details) override;
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override;
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override;
    QString existingDirectory(QWidget *, const QString &, const QString &) override;
    bool openUrl(const QUrl &url) override;
    int execDialog(QDialog *dialog) override;
    QDateTime now() override;

private:
    QString nextFileName(const QString &what);
};
