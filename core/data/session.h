#pragma once
#include <QString>

// Values shared by every window for the program's life: who is logged in and which
// category was last picked in a list.
extern QString CurrentOperatorCode;   // `dm` of userk; "admin" before login
extern QString CurrentUserId;         // `userid` of userk; "001" before login
extern bool LoginSucceeded;
extern QString CurrentCategoryCaption;
extern bool SmsDeviceConnected;   // nothing sets it
extern int ChildFormTop;
extern int ChildFormLeft;

namespace Session {
void reset();   // back to the values at program start (tests)
}
