#pragma once
#include "app/helpers/services.h"
#include <QWidget>
#include <functional>

// The form instance variable of a child window class: its open instance or nothing.
template <class W>
struct ChildInstance {
    static inline W *ptr = nullptr;
};

// What the menus' targets do with the main window: its child windows, its modal dialogs,
// the help folder and its own close. The main window is the one host; the targets see no
// more of it.
class TChildHost
{
public:
    // Child-window protocol: close every other child, then create the window if its
    // instance variable is empty, as a maximised MDI child.
    template <class W>
    W *openChild()
    {
        CloseOtherChildren();
        W *&slot = ChildInstance<W>::ptr;
        if (!slot) {
            W *w = new W();
            slot = w;
            addChild(w, [w] {
                if (ChildInstance<W>::ptr == w)
                    ChildInstance<W>::ptr = nullptr;
            });
        }
        return slot;
    }
    // A modal dialog owned by the main window, freed afterwards; child windows stay open.
    template <class W>
    int openModal()
    {
        W dialog(hostWindow());
        return Services::execDialog(&dialog);
    }
    template <class W>
    static W *instance()
    {
        return ChildInstance<W>::ptr;
    }

    virtual void CloseOtherChildren() = 0;
    virtual void CloseAllChildren() = 0;
    virtual void OpenHelpFolder() = 0;
    virtual QWidget *hostWindow() = 0;

protected:
    ~TChildHost() = default;
    virtual void addChild(QWidget *w, std::function<void()> clearInstance) = 0;
};
