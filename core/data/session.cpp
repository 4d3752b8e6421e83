/*
 * Defines the program-wide session variables and restores them on demand; reset repeats every
 * initialiser by hand, so the two lists must stay in step.
 */
#include "core/data/session.h"

QString CurrentOperatorCode = QStringLiteral("admin");
QString CurrentUserId = QStringLiteral("001");
bool LoginSucceeded = false;
QString CurrentCategoryCaption;
bool SmsDeviceConnected = false;
int ChildFormTop = 0;
int ChildFormLeft = 0;

void Session::reset()
{
    CurrentOperatorCode = QStringLiteral("admin");
    CurrentUserId = QStringLiteral("001");
    LoginSucceeded = false;
    CurrentCategoryCaption.clear();
    SmsDeviceConnected = false;
    ChildFormTop = 0;
    ChildFormLeft = 0;
}
