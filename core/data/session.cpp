#include "core/data/session.h"

QString CurrentOperatorCode = QStringLiteral("admin");
QString CurrentUserId = QStringLiteral("001");
bool LoginSucceeded = false;
bool LoginPasswordChecked = false;
int CurrentRecordIid = 0;
QString CurrentCategoryCaption;
QString CurrentCustomerCode;
QString CurrentPurchasedPartCode;
bool SmsDeviceConnected = false;
int ChildFormTop = 0;
int ChildFormLeft = 0;

void Session::reset()
{
    CurrentOperatorCode = QStringLiteral("admin");
    CurrentUserId = QStringLiteral("001");
    LoginSucceeded = false;
    LoginPasswordChecked = false;
    CurrentRecordIid = 0;
    CurrentCategoryCaption.clear();
    CurrentCustomerCode.clear();
    CurrentPurchasedPartCode.clear();
    SmsDeviceConnected = false;
    ChildFormTop = 0;
    ChildFormLeft = 0;
}
