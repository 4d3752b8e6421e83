#pragma once
#include "app/helpers/ttreeutils.h"
#include <QSqlDatabase>
#include <QString>
#include <QTreeWidget>

// What a category-tree window hands to its editors: caption and ID of the selected node
// and of its parent (the root "所有" with ID 0 for a top-level node), as text; all empty
// while nothing has been chosen.
struct TCategorySelection {
    QString nodeCaption, nodeIndex, parentCaption, parentIndex;
    bool isEmpty() const { return nodeCaption.isEmpty(); }
};

// A category tree view with its tree utility: read-only captions sorted by caption, the
// selection kept visible without focus, and the selection the four node labels carry. A
// node is chosen by a click, or by Enter or Space, so the lists can be browsed without a
// mouse.
class TCategoryTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TCategoryTree(QWidget *parent = nullptr);

    // Creates the utility over this view and fills the tree; a failure leaves the tree as
    // it is. False when the utility could not be made (no open connection).
    bool attach(const QSqlDatabase &db, const QString &table);
    TTreeUtils *utils() const { return m_utils; }

    TCategorySelection selection() const;
    QTreeWidgetItem *selectedNode() const;
    bool hasNodes() const { return topLevelItemCount() > 0; }
    // Sets every node that has children expanded or collapsed, in one update.
    void setAllExpanded(bool expanded);
    // Selects the node with this ID (tests and returns to a node); false when none.
    bool selectNode(int id);

signals:
    void categorySelected(const TCategorySelection &selection);
    // A click on a node, or Enter or Space on the current one.
    void nodeChosen();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TTreeUtils *m_utils = nullptr;
};
