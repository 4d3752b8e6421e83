/*
 * Routes message boxes, file dialogs, modal dialogs and shell opens to the current responder: the
 * installed one or, with none installed, a static default that shows real Qt dialogs. The shorter
 * calls build on each other: info, notice, error and ask go through message, and dbError goes
 * through detailed, so an installed responder receives them too. Time takes another path: now and
 * today ask Clock in core, and setResponder points Clock at the responder.
 */
#include "app/helpers/services.h"
#include "core/data/appconst.h"
#include "core/data/clock.h"
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>

namespace {
DefaultResponder g_default;
// Not owned: nothing here deletes it. While it is null, g_default answers.
UiResponder *g_responder = nullptr;

QString appTitle()
{
    const QString t = QApplication::applicationDisplayName();
    return t.isEmpty() ? AppConst::ProductTitle : t;
}
}

QMessageBox::StandardButton DefaultResponder::message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                      const QString &text, QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    // NoButton leaves the choice of the default button to QMessageBox.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void DefaultResponder::detailedMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                       const QString &text, const QString &details)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Without details the box gets no button for unfolding them.
    if (!details.isEmpty())
        box.setDetailedText(QStringLiteral("详细信息：\n") + details);
    box.exec();
}

QString DefaultResponder::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString DefaultResponder::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    // overwriting is asked by the callers that need it, with their own words
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString DefaultResponder::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

bool DefaultResponder::openUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }

int DefaultResponder::execDialog(QDialog *dialog) { return dialog->exec(); }

QDateTime DefaultResponder::now() { return QDateTime::currentDateTime(); }

// The pointer is kept here and also captured by the clock source, so the responder must stay alive
// until this is called with another one or with nullptr. Both are switched together, so dialogs
// and clock follow the same responder.
void Services::setResponder(UiResponder *responder)
{
    g_responder = responder;
    // the widget-free code reads the clock from core; a scripted responder's clock applies there too
    if (responder)
        Clock::setSource([responder] { return responder->now(); });
    else
        Clock::setSource({});
}

UiResponder *Services::responder() { return g_responder ? g_responder : &g_default; }

QMessageBox::StandardButton Services::message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                              const QString &text, QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    return responder()->message(parent, icon, title, text, buttons, defaultButton);
}

void Services::info(const QString &text, QWidget *parent)
{
    message(parent, QMessageBox::Information, appTitle(), text, QMessageBox::Ok);
}

void Services::notice(const QString &text, const QString &title, QWidget *parent, QMessageBox::Icon icon)
{
    message(parent, icon, title, text, QMessageBox::Ok);
}

void Services::error(const QString &text, QWidget *parent)
{
    message(parent, QMessageBox::Critical, appTitle(), text, QMessageBox::Ok);
}

void Services::detailed(const QString &text, const QString &details, QWidget *parent, const QString &title,
                        QMessageBox::Icon icon)
{
    // An empty title becomes the application's title; dbError relies on this for its own default.
    responder()->detailedMessage(parent, icon, title.isEmpty() ? appTitle() : title, text, details);
}

// Does nothing when the error holds no failure, so a caller may pass the result of an operation
// without testing it first. The kind only chooses the icon: a Duplicate gets the information icon,
// a failure outside the two kinds below gets the critical one.
void Services::dbError(const DbError &error, QWidget *parent, const QString &duplicateMessage, const QString &title)
{
    if (!error.isError())
        return;
    // the operator's own mistakes (a duplicate, a text too long) are notices, not failures
    const bool ownInput = error.kind() == DbError::Kind::Duplicate || error.kind() == DbError::Kind::TooLong;
    detailed(error.message(duplicateMessage), error.details(), parent, title,
             ownInput ? QMessageBox::Information : QMessageBox::Critical);
}

bool Services::ask(const QString &text, const QString &title, QWidget *parent)
{
    // No is the default button, so a stray Enter declines, and an answer other than Yes counts as
    // no.
    return message(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

QString Services::openFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return responder()->openFileName(parent, caption, dir, filter);
}

QString Services::saveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return responder()->saveFileName(parent, caption, dir, filter);
}

QString Services::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return responder()->existingDirectory(parent, caption, dir);
}

// fromLocalFile makes a file URL of the path, so C:/data is not parsed with C as its scheme.
bool Services::openFolder(const QString &path) { return openUrl(QUrl::fromLocalFile(path)); }

bool Services::openFile(const QString &path) { return openUrl(QUrl::fromLocalFile(path)); }

bool Services::openUrl(const QUrl &url) { return responder()->openUrl(url); }

int Services::execDialog(QDialog *dialog) { return responder()->execDialog(dialog); }

// Asks Clock rather than the responder, so windows and the widget-free code in core read the same
// time.
QDateTime Services::now() { return Clock::now(); }

QDate Services::today() { return Clock::today(); }
