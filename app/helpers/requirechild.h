#pragma once
#include <QObject>
#include <QString>

namespace RequireChild {
// Ends the program with a message naming the control, its type and its window.
[[noreturn]] void missing(const QObject *parent, const QString &name, const char *type);
}

// A window's control by its object name. A missing control is a fault of the window's .ui
// or of the names a window hands to a shared class, not a state to run on in: the program
// stops at once with the name, in every build.
template <class T>
T *requireChild(const QObject *parent, const QString &name)
{
    T *child = parent ? parent->findChild<T *>(name) : nullptr;
    if (!child)
        RequireChild::missing(parent, name, T::staticMetaObject.className());
    return child;
}
