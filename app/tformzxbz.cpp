/*
 * Fills a support page from SupportInfo and plays a timed upgrade display. The constructor sets
 * all texts and links, but leaves the chat buttons, program links and progress bar hidden.
 * BitBtn6Click() disables the page and starts upgradeStep(), which calls itself through
 * single-shot timers until the last step enables the page and tells the outcome. The bar follows
 * the pauses and measures no work.
 */
#include "app/tformzxbz.h"
#include "ui_tformzxbz.h"
#include "core/data/appconst.h"
#include "app/helpers/services.h"
#include "core/data/session.h"
#include "app/supportinfo.h"
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

TFormzxbz::TFormzxbz(QWidget *parent) : QWidget(parent), ui(new Ui::TFormzxbz)
{
    ui->setupUi(this);
    QPixmap picture(96, 96);
    picture.fill(QColor(0x2f, 0x5d, 0x8a));
    {
        // The inner block ends the painter before the picture is handed to the label; a pixmap
        // should not be copied while it is being painted on.
        QPainter p(&picture);
        p.setPen(Qt::white);
        p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("报价"));
    }
    ui->Image1->setPixmap(picture);
    ui->Label7->setText(AppConst::ProductTitle);
    ui->Label2->setText(SupportInfo::chatContact1());
    ui->Label8->setText(SupportInfo::chatContact2());
    ui->Label1->setText(SupportInfo::mailContact1());
    ui->Label1->setVisible(false);
    ui->Label9->setText(SupportInfo::mailContact2());
    ui->Label5->setText(SupportInfo::phoneContact1());
    ui->Label10->setText(SupportInfo::phoneContact2());
    ui->Edit1->setText(SupportInfo::website());
    ui->BitBtn1->setVisible(false);
    ui->BitBtn2->setVisible(false);
    connect(ui->BitBtn1, &QPushButton::clicked, this, [] { Services::openUrl(SupportInfo::chatLink1()); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [] { Services::openUrl(SupportInfo::chatLink2()); });
    int i = 0;
    for (const SupportInfo::Link &link : SupportInfo::otherPrograms()) {
        // Both parts go into HTML, so they are escaped; an ampersand in an address could otherwise
        // be read as an entity.
        auto *label = new QLabel(
            QStringLiteral("<a href=\"%1\">%2</a>").arg(link.url.toString().toHtmlEscaped(), link.caption.toHtmlEscaped()),
            ui->GroupBox1);
        label->setObjectName(QStringLiteral("ProgramLink%1").arg(++i));
        // The lambda runs long after the loop's temporary list is gone, so it needs its own copy
        // of the address.
        const QUrl url = link.url;
        connect(label, &QLabel::linkActivated, this, [url] { Services::openUrl(url); });
        ui->GroupBox1->layout()->addWidget(label);
    }
    ui->GroupBox1->setVisible(false);
    ui->pg1->setVisible(false);
    connect(ui->BitBtn6, &QPushButton::clicked, this, &TFormzxbz::BitBtn6Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, [this] {
        // the frame carries the close protocol
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
            frame->close();
        else
            close();
    });
}

TFormzxbz::~TFormzxbz() { delete ui; }

void TFormzxbz::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A maximised frame keeps its place, and a page without an MDI frame is not moved.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && !frame->isMaximized())
        frame->move(ChildFormLeft, ChildFormTop);
}

void TFormzxbz::BitBtn6Click()
{
    ui->pg1->setMaximum(100);
    ui->pg1->setValue(0);
    ui->pg1->setVisible(true);
    setEnabled(false);   // nothing else while the display runs
    upgradeStep(0);
}

void TFormzxbz::upgradeStep(int step)
{
    // Three positions go with four pauses. With the default pauses the bar reads 30 after 2000 ms,
    // 60 after 3000 and 100 after 3700; step 3 moves nothing and ends the display after 4200.
    static const int positions[] = {30, 60, 100};
    // With the page as context, a pending step is dropped if the page is deleted during a pause.
    QTimer::singleShot(upgradePauses[step], this, [this, step] {
        if (step < 3) {
            ui->pg1->setValue(positions[step]);
            upgradeStep(step + 1);
            return;
        }
        ui->pg1->setVisible(false);
        setEnabled(true);
        // nothing was fetched or installed: say so
        Services::info(SupportInfo::upgradeResult(), this);
    });
}
