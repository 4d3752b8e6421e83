#pragma once

class TFormmain;

// What a menu item or a panel button does when it is allowed; nullptr: nothing yet.
using MenuTarget = void (*)(TFormmain &);

namespace MenuTargets {
// The target of a menu item or a button without `sameAs`, by its object name.
MenuTarget of(const char *name);
}
