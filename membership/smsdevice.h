#pragma once
#include <QList>
#include <QString>

// The text-message device: one call per message, the mobile number and the text, 1 when the
// message went out. Which device is installed is decided outside the windows; none is by
// default, and then every send fails.
class SmsDevice
{
public:
    virtual ~SmsDevice() = default;
    virtual int Sms_Send(const QString &mobile, const QString &text) = 0;
};

// The default: no device, nothing sent.
class NotConnectedSmsDevice : public SmsDevice
{
public:
    int Sms_Send(const QString &, const QString &) override { return 0; }
};

namespace Sms {
SmsDevice &device();
void setDevice(SmsDevice *device);   // nullptr: back to the default; the caller keeps ownership

// A member a message goes to, as the list shows it.
struct Recipient {
    QString card;     // khkh
    QString name;     // khxm
    QString mobile;   // khsj
};

// Sends `text` to every recipient with a mobile number, one call each on the calling
// thread, and returns those whose message did not go out. A recipient without a mobile
// number is skipped silently.
QList<Recipient> send(const QList<Recipient> &recipients, const QString &text);

// The line a failed recipient adds to the failure list: card;name;mobile.
QString failureLine(const Recipient &r);
inline const QString FailureHeading = QStringLiteral("以下客户短息没有发送成功：");
}
