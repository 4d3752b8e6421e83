#pragma once
#include <vector>

// The main window's menus and panel buttons as data: the rights units, captions and
// visibility. What each one opens is the program layer's (program/menutargets).

// A top-level menu of the main window.
struct MenuEntry {
    const char *name;   // objectName, also the rights unit of the main function (fcd)
    const char *caption;
    bool visible;
};

// A second-level item; caption "-" makes a separator. The name is the rights unit.
struct MenuItemEntry {
    const char *menu;
    const char *name;
    const char *caption;
    const char *shortcut;   // QKeySequence text, or ""
    bool visible;
};

// A button of the tool panel or the navigation panel.
struct PanelButtonEntry {
    const char *name;
    const char *gate;      // menu item whose Enabled state allows the click, or nullptr
    const char *sameAs;    // menu item whose target the button runs, or nullptr
    bool reconnectFirst;   // rebuild a lost server connection before opening
    bool visible;
};

namespace MenuTable {
const std::vector<MenuEntry> &menus();
const std::vector<MenuItemEntry> &items();
const std::vector<PanelButtonEntry> &toolButtons();
const std::vector<PanelButtonEntry> &navigationButtons();
const MenuItemEntry *item(const char *name);
bool isSeparator(const MenuItemEntry &e);
}
