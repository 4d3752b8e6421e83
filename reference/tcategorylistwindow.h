#pragma once
#include "app/helpers/tcategorytree.h"
#include "core/gridquery.h"
#include <QVariantMap>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;
class TListGrid;

// Base of the windows that list records beside their category tree: search with the row
// count, tree click with the filing condition, the category commands of the tree's pop-up
// menu, expand/collapse, the one-shot expand after the fill, "新增" with its category check,
// "修改" with the return to the edited row, and the export. A window states its tables,
// columns, search and editors; its .ui uses the shared control names (tree1, dbgrid1, sb1,
// Edit1, BitBtn1 … BitBtn9, lblNodeCaption … lblParentIndex).
class TCategoryListWindow : public QWidget
{
    Q_OBJECT
public:
    struct Config {
        QString categoryTable;    // jf_qybcl …
        QString listTable;        // g_ycljgb …
        QString renameColumn;     // the records' copy of the category caption; empty: none
        int expandDelayMs = 300;
        QString listColumns = QStringLiteral("*");   // what the list selects (iid among them)
        // object names of the list and of the buttons with a shared meaning; empty: none
        QString grid = QStringLiteral("dbgrid1");
        QString searchButton = QStringLiteral("BitBtn1");
        QString newButton = QStringLiteral("BitBtn2");
        QString editButton = QStringLiteral("BitBtn3");
        QString exportButton = QStringLiteral("BitBtn5");
        QString closeButton = QStringLiteral("BitBtn6");
        QString expandButton = QStringLiteral("BitBtn8");
        QString collapseButton = QStringLiteral("BitBtn9");
        QString searchField = QStringLiteral("Edit1");   // cleared at show
    };

    explicit TCategoryListWindow(QWidget *parent = nullptr);

    TCategorySelection selection() const;   // from the four node labels
    TCategoryTree *tree() const { return m_tree; }
    TListGrid *grid() const { return m_grid; }

public slots:
    void search();             // "查询"
    void treeClick();
    void newRecord();          // "新增"
    void editRecord();         // "修改"
    void exportList();         // "导出Excel"
    void expandAll();          // "树型展开"
    void collapseAll();        // "树型收缩"
    void addSiblingCategory(); // N4
    void addChildCategory();   // N5
    void deleteCategory();     // N2
    void renameCategory();     // N7
    void Timer1Timer();        // the expand after the fill

protected:
    // Call after setupUi: finds the shared controls and wires them.
    void bindControls(const Config &config);

    // The window's own search.
    virtual TGridQuery searchQuery() const = 0;
    // Editors: opened with the selection (new) or the current row (edit), shown modally.
    virtual void openNewEditor(const TCategorySelection &selection) = 0;
    virtual void openEditEditor(const TCategorySelection &selection) = 0;
    // The list at show: the search by default.
    virtual void initialLoad() { search(); }
    // After "修改": back to the edited row (its iid) by default.
    virtual void returnAfterEdit(const QVariant &iid);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Lists the records of the selected node (all of them for the root); false on error.
    bool loadCategory(int nodeId, const QString &caption);
    // Reruns the list's statement (after an editor's save), errors swallowed.
    void refreshList();

private:
    bool checkSelected();
    bool takeSelectedCaption();
    void updateLabels(const TCategorySelection &s);
    void addCategory(bool child);

    Config m_config;
    TCategoryTree *m_tree = nullptr;
    TListGrid *m_grid = nullptr;
    QStatusBar *m_status = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_nodeCaption = nullptr, *m_nodeIndex = nullptr, *m_parentCaption = nullptr, *m_parentIndex = nullptr;
    QTimer *m_timer = nullptr;
    QMenu *m_popup = nullptr;
    bool m_shown = false;
};
