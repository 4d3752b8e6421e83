/*
 * Sends texts one by one through a single device pointer shared by the whole program, and collects
 * the recipients whose send failed.
 */
#include "membership/smsdevice.h"

namespace {
SmsDevice *installed = nullptr;
}

SmsDevice &Sms::device()
{
    static NotConnectedSmsDevice none;
    return installed ? *installed : none;
}

void Sms::setDevice(SmsDevice *device) { installed = device; }

QList<Sms::Recipient> Sms::send(const QList<Recipient> &recipients, const QString &text)
{
    QList<Recipient> failed;
    for (const Recipient &r : recipients) {
        if (r.mobile.isEmpty())
            continue;
        // Any result but 1 counts as a failure, and the loop goes on to the next recipient.
        if (device().Sms_Send(r.mobile, text) != 1)
            failed << r;
    }
    return failed;
}

QString Sms::failureLine(const Recipient &r)
{
    return r.card + QLatin1Char(';') + r.name + QLatin1Char(';') + r.mobile;
}
