/*
 * Asks for operator code and password, connects to the server named in Edit3 and has the pair
 * checked there. A click or Enter ends in BitBtn1Click, which connects first and looks at the
 * fields afterwards, so every try needs the server. A completed check is announced by signal while
 * the dialog is still open, and the final outcome reaches the caller through the global
 * LoginSucceeded. A server that cannot be opened ends the dialog at once; so does the third failed
 * check.
 */
#include "program/tloginfm.h"
#include "ui_tloginfm.h"
#include "core/data/appconst.h"
#include "core/system/operatorlogin.h"
#include "app/helpers/services.h"
#include "app/tdialogfm.h"
#include "app/helpers/upgradeprogress.h"
#include "core/data/session.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

Tloginfm::Tloginfm(QWidget *parent) : QDialog(parent), ui(new Ui::Tloginfm)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    PasswordKeyFilter::echoStars(ui->Edit2);
    ui->BitBtn1->setVisible(false);
    ui->BitBtn2->setVisible(false);
    // The visible buttons only pass their click on to the hidden ones, which hold the handlers;
    // Enter in the password field uses the same hidden button.
    connect(ui->spSkinButton3, &QPushButton::clicked, ui->BitBtn1, &QPushButton::click);
    connect(ui->spSkinButton1, &QPushButton::clicked, ui->BitBtn2, &QPushButton::click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &Tloginfm::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &Tloginfm::BitBtn2Click);
    ui->Edit1->installEventFilter(this);
    ui->Edit2->installEventFilter(this);

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(500);
    connect(m_timer1, &QTimer::timeout, this, [this] {
        m_timer1->stop();
        ui->Edit1->setFocus();
    });
    m_timer1->start();

    // Cleared before anything is shown, so leaving the dialog with Escape also counts as no login.
    LoginSucceeded = false;
}

Tloginfm::~Tloginfm() { delete ui; }

void Tloginfm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (Global) {
        ui->Edit3->setText(Global->server_name);
        ui->Edit1->setText(Global->s_czy);
    }
    // rect() starts at (0, 0), so this yields the top left corner: for an available area of 1920
    // by 1040 at the origin and a dialog of 400 by 300, (959, 519) minus (199, 149) is (760, 370).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ui->Edit1->setFocus();
}

bool Tloginfm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == ui->Edit1 && !ui->Edit1->text().isEmpty())
                ui->Edit2->setFocus();
            else if (watched == ui->Edit2 && !ui->Edit1->text().isEmpty() && !ui->Edit2->text().isEmpty())
                ui->BitBtn1->click();
            // Enter is swallowed even when a field is empty, so it cannot reach the dialog and
            // press a default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tloginfm::BitBtn1Click()
{
    const QString host = ui->Edit3->text();
    QString error;
    // an older database is brought up to date first, its progress in a window of its own
    const auto upgrade = [this](const Tdbhouse::SchemaWork &work) { return TUpgradeProgress::run(this, work); };
    if (!dbhouse || !dbhouse->openServer(host, &error, upgrade)) {
        // a file or setting at fault is named; only an unreachable server is the network's
        const Tdbhouse::OpenFailure failure = dbhouse ? dbhouse->lastOpenFailure() : Tdbhouse::OpenFailure();
        if (failure.message.isEmpty())
            Services::info(QStringLiteral("SQL数据库连接不对！"), this);
        else
            Services::detailed(failure.message, failure.details, this);
        LoginSucceeded = false;
        reject();   // the main window ends the program
        return;
    }
    if (Global)
        Global->server_name = host;

    const QString code = ui->Edit1->text();
    const QString password = ui->Edit2->text();
    if (password.isEmpty() || code.isEmpty()) {
        Services::info(QStringLiteral("请输和用户名和密码"), this);
        ui->Edit1->setFocus();
        return;
    }
    bool isNumber = false;
    // Only the flag counts; the check below gets the text itself. "007" passes and stays "007",
    // "12a" fails, and so does a number too large for 64 bits.
    password.toLongLong(&isNumber);
    if (!isNumber) {
        Services::notice(QStringLiteral("密码必须为数字值！"), QStringLiteral("提示"), this);
        ui->Edit2->setFocus();
        return;
    }
    LoginSucceeded = false;

    const OperatorLogin::Result r = OperatorLogin::check(dbhouse->adoacccon(), code, password);
    bool passed = false;
    switch (r.outcome) {
    case OperatorLogin::Outcome::Passed:
    case OperatorLogin::Outcome::WrongPassword:
        // A wrong password still belongs to a known operator, so both outcomes set the current
        // operator; NotFound leaves the old values.
        CurrentOperatorCode = r.dm;
        CurrentUserId = r.userid;
        passed = r.outcome == OperatorLogin::Outcome::Passed;
        if (!passed) {
            Services::info(QStringLiteral("口令错误!,请核对后重新输入！"), this);
            ++m_failed;
        }
        break;
    case OperatorLogin::Outcome::NotFound:
        Services::info(QStringLiteral("用户或密码输入不对！"), this);
        ++m_failed;
        break;
    case OperatorLogin::Outcome::QueryFailed:
        // not the operator's fault: reported as it is and not counted
        Services::dbError(r.dbError, this);
        return;
    }

    if (Global) {
        Global->s_czy = code;
        Global->SaveSettings();
    }
    emit passwordChecked(CurrentOperatorCode);
    // The first and second failures leave the dialog open for another try and the third rejects
    // it; unknown operators and wrong passwords share the count.
    if (passed) {
        LoginSucceeded = true;
        // told only to an operator who logged in
        if (!dbhouse->openWarning().isEmpty())
            Services::info(dbhouse->openWarning(), this);
        accept();
    } else if (m_failed >= 3) {
        LoginSucceeded = false;
        reject();
    }
}

void Tloginfm::BitBtn2Click()
{
    LoginSucceeded = false;
    reject();
}
