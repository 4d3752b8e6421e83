#pragma once
#include "coreenv.h"
#include "scriptedresponder.h"
#include "app/helpers/requirechild.h"
#include <memory>

// The test environment of windows: CoreEnv with the responder installed, which answers
// the message boxes, dialogs and the clock in the person's stead.
class TestEnv : public CoreEnv
{
public:
    TestEnv();
    explicit TestEnv(const Options &options);
    ~TestEnv();

    ScriptedResponder ui;
};

// One desk of a test with several desks on one database, in a process of its own: the
// program on the test's folder and server, answering through its own responder. It saves
// no settings: the desks share the folder.
class TestDesk
{
public:
    TestDesk(const QString &folder, const QString &host);
    ~TestDesk();
    bool open(QString *error);   // the server connection, as the login opens it
    Tdbhouse *data() const { return m_data.get(); }
    ScriptedResponder ui;

private:
    std::unique_ptr<TGlobal> m_settings;
    std::unique_ptr<Tdbhouse> m_data;
};

// A named control of a window; a test that asks for one the window lacks stops at once.
template <class T>
T *child(QObject *parent, const char *name)
{
    return requireChild<T>(parent, QString::fromUtf8(name));
}

// Clicks the category node with this ID as the operator would, its parents opened first.
void clickNode(class TCategoryTree *tree, int id);
