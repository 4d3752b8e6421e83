#pragma once
#include "app/helpers/tcategorytree.h"
#include "app/helpers/tlistgrid.h"
#include "app/helpers/ttreeutils.h"
#include "testenv.h"
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// A click on the category node `id`, opened and scrolled to first, as the operator does.
inline void clickCategory(TCategoryTree *tree, int id)
{
    QTreeWidgetItem *node = tree->utils()->findNode(id);
    QVERIFY(node);
    for (QTreeWidgetItem *p = node->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

// A list window beside its category tree, shown and driven as the operator does: tree
// clicks, buttons, pop-up commands; its list, count and node labels read back.
template <class W>
struct CategoryListWindow {
    W w;
    TCategoryTree *tree;
    TListGrid *grid;
    explicit CategoryListWindow(const char *gridName = "dbgrid1")
    {
        w.show();
        tree = child<TCategoryTree>(&w, "tree1");
        grid = child<TListGrid>(&w, gridName);
    }
    // One field of every listed row.
    QStringList values(const char *field) const
    {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            out << grid->value(r, QLatin1String(field)).toString();
        return out;
    }
    QString count() { return child<QLabel>(&w, "sb1Count")->text(); }
    void click(int id) { clickCategory(tree, id); }
    void button(const char *name) { QTest::mouseClick(child<QPushButton>(&w, name), Qt::LeftButton); }
    void action(const char *name) { child<QAction>(&w, name)->trigger(); }
    QStringList labels()
    {
        QStringList out;
        for (const char *n : {"lblNodeCaption", "lblNodeIndex", "lblParentCaption", "lblParentIndex"})
            out << child<QLabel>(&w, n)->text();
        return out;
    }
};
