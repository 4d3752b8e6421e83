/*
 * Connects the scripted responder to the program's global services, for a window test or for a
 * desk in its own process. The responder and Global are process-wide pointers to objects owned
 * here, so two environments alive at once would replace each other's.
 */
#include "testenv.h"
#include "app/helpers/services.h"
#include "app/helpers/tcategorytree.h"
#include "app/helpers/ttreeutils.h"
#include "core/data/apppaths.h"
#include "core/data/tdbhouse.h"
#include "core/data/tglobal.h"
#include <QtTest>

TestEnv::TestEnv() : TestEnv(Options()) {}

// Installed once the folder and its databases are there: nothing on the way asks anyone.
TestEnv::TestEnv(const Options &options) : CoreEnv(options)
{
    if (options.installResponder)
        Services::setResponder(&ui);
}

// Runs before the member `ui` is destroyed, so the services do not keep a dangling pointer.
TestEnv::~TestEnv() { Services::setResponder(nullptr); }

// A node under a collapsed parent has no visible rectangle to click, hence the expanding and
// scrolling. QVERIFY2 returns from this function only; the calling test goes on.
void clickNode(TCategoryTree *tree, int id)
{
    QTreeWidgetItem *node = tree->utils()->findNode(id);
    QVERIFY2(node, qPrintable(QStringLiteral("no category %1").arg(id)));
    for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

TestDesk::TestDesk(const QString &folder, const QString &host)
{
    AppPaths::setProgramFolder(folder);
    AppPaths::setProgramName(QStringLiteral("qmanager"));
    Services::setResponder(&ui);
    m_settings = std::make_unique<TGlobal>();
    m_settings->IniPath.clear();
    Global = m_settings.get();
    m_settings->server_name = host;
    m_data = std::make_unique<Tdbhouse>();
}

TestDesk::~TestDesk()
{
    // The data object goes first, while Global and the settings still exist.
    m_data.reset();
    Services::setResponder(nullptr);
    Global = nullptr;
}

bool TestDesk::open(QString *error) { return m_data->openServer(m_settings->server_name, error); }
