#pragma once

class TChildHost;

// What a menu item or a panel button does when it is allowed, with the main window;
// nullptr: nothing yet.
using MenuTarget = void (*)(TChildHost &);

namespace MenuTargets {
// The target of a menu item or a button without `sameAs`, by its object name.
MenuTarget of(const char *name);
}
