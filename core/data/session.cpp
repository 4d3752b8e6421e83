#include "core/data/session.h"

QString CurrentOperatorCode = QStringLiteral("admin");
QString CurrentUserId = QStringLiteral("001");
bool LoginSucceeded = false;
int CurrentRecordIid = 0;
QString CurrentCategoryCaption;
bool SmsDeviceConnected = false;
int ChildFormTop = 0;
int ChildFormLeft = 0;

void Session::reset()
{
    CurrentOperatorCode = QStringLiteral("admin");
    CurrentUserId = QStringLiteral("001");
    LoginSucceeded = false;
    CurrentRecordIid = 0;
    CurrentCategoryCaption.clear();
    SmsDeviceConnected = false;
    ChildFormTop = 0;
    ChildFormLeft = 0;
}
