#pragma once
#include "core/data/dberror.h"
#include <QDateTime>
#include <QMessageBox>
#include <QString>
#include <QUrl>

class QDialog;
class QWidget;

// Everything that would stop and wait for a person (message boxes, questions, file and
// folder dialogs, modal dialogs) or reach outside the program (shell open, the clock)
// goes through one responder, so tests can answer it instead of a person.
class UiResponder
{
public:
    virtual ~UiResponder() = default;
    virtual QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                const QString &text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) = 0;
    // A box with one OK button and a hidden details part (the driver's text and the like).
    virtual void detailedMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                                 const QString &details)
    {
        message(parent, icon, title, text, QMessageBox::Ok, QMessageBox::NoButton);
    }
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) = 0;
    virtual bool openUrl(const QUrl &url) = 0;
    virtual int execDialog(QDialog *dialog) = 0;
    virtual QDateTime now() = 0;
};

// The responder used when nobody installed one: real dialogs, the real shell and clock.
class DefaultResponder : public UiResponder
{
public:
    QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                        const QString &text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    void detailedMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                         const QString &details) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override;
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) override;
    bool openUrl(const QUrl &url) override;
    int execDialog(QDialog *dialog) override;
    QDateTime now() override;
};

namespace Services {
void setResponder(UiResponder *responder);   // nullptr: back to the default
UiResponder *responder();

// A plain box under the application's title.
void info(const QString &text, QWidget *parent = nullptr);
// A box with its own title ("提示" and the like).
void notice(const QString &text, const QString &title, QWidget *parent = nullptr,
            QMessageBox::Icon icon = QMessageBox::Information);
// The standard error box for unexpected failures (database errors and the like).
void error(const QString &text, QWidget *parent = nullptr);
// A failed database operation: our text for it, the driver's own text under "详细信息".
// `duplicateMessage` is the window's message for a duplicate key; `title` replaces the
// application's title.
void dbError(const DbError &error, QWidget *parent = nullptr, const QString &duplicateMessage = QString(),
             const QString &title = QString());
// A failure with our text and a hidden detail.
void detailed(const QString &text, const QString &details, QWidget *parent = nullptr, const QString &title = QString(),
              QMessageBox::Icon icon = QMessageBox::Critical);
// A yes/no question, titled "询问" unless told otherwise; true on yes.
bool ask(const QString &text, const QString &title = QStringLiteral("询问"), QWidget *parent = nullptr);
QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

QString openFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                     const QString &filter = QString());
QString saveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                     const QString &filter = QString());
QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir = QString());

// Opening a folder, a file or an address with the desktop's own program.
bool openFolder(const QString &path);
bool openFile(const QString &path);
bool openUrl(const QUrl &url);

// Runs a modal dialog; returns its result code.
int execDialog(QDialog *dialog);

QDateTime now();
QDate today();
}
