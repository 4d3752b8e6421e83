#pragma once
#include "core/data/session.h"
#include "membership/smsdevice.h"
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

// A text-message device for tests: keeps every call and fails for the numbers it is told,
// installed and the device flag set for its lifetime.
class FakeSmsDevice : public SmsDevice
{
public:
    FakeSmsDevice()
    {
        Sms::setDevice(this);
        SmsDeviceConnected = true;
    }
    ~FakeSmsDevice() override
    {
        Sms::setDevice(nullptr);
        SmsDeviceConnected = false;
    }
    int Sms_Send(const QString &mobile, const QString &text) override
    {
        calls << qMakePair(mobile, text);
        return failing.contains(mobile) ? 0 : 1;
    }
    QStringList mobiles() const
    {
        QStringList out;
        for (const auto &c : calls)
            out << c.first;
        return out;
    }

    QList<QPair<QString, QString>> calls;
    QSet<QString> failing;
};
