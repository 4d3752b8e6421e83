#pragma once
#include <vector>

class TFormmain;

// What a menu item or a panel button does when it is allowed; nullptr: nothing yet.
using MenuTarget = void (*)(TFormmain &);

// A top-level menu of the main window.
struct MenuEntry {
    const char *name;      // objectName, also the rights unit of the main function (fcd)
    const char *caption;
    bool visible;
};

// A second-level item; caption "-" makes a separator. The name is the rights unit.
struct MenuItemEntry {
    const char *menu;
    const char *name;
    const char *caption;
    const char *shortcut;  // QKeySequence text, or ""
    bool visible;
    MenuTarget target;
};

// A button of the tool panel or the navigation panel.
struct PanelButtonEntry {
    const char *name;
    const char *gate;      // menu item whose Enabled state allows the click, or nullptr
    const char *sameAs;    // menu item whose target the button runs, or nullptr
    bool reconnectFirst;   // rebuild a lost server connection before opening
    bool visible;
    MenuTarget target;     // used when sameAs is nullptr
};

namespace MenuTable {
const std::vector<MenuEntry> &menus();
const std::vector<MenuItemEntry> &items();
const std::vector<PanelButtonEntry> &toolButtons();
const std::vector<PanelButtonEntry> &navigationButtons();
const MenuItemEntry *item(const char *name);
bool isSeparator(const MenuItemEntry &e);
}
