#pragma once
#include "app/helpers/tcategorytree.h"
#include "core/lists/listpager.h"
#include "core/lists/listquery.h"
#include <QObject>
#include <QSqlRecord>
#include <functional>

class QAbstractButton;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class TListGrid;

// The category tree and the list beside it, for any window or dialog that shows records
// filed in a category tree: the tree fill at show, the node labels, a click (or Enter or
// Space) listing the node's records, the search with the row count, the category commands
// of the tree's pop-up menu, the one-shot expand, "新增" and "修改" with their checks and
// the return to the edited row, "delete the current row", export. The owner's .ui holds the
// controls; the owner hands the browser the widgets themselves and the browser wires them.
// Nothing is wired by default: what a button means differs from window to window.
class TCategoryBrowser : public QObject
{
    Q_OBJECT
public:
    // What the list shows when the owner is first shown.
    enum class InitialList { Nothing, Search, All };
    // What the list shows after a row was deleted: the search again, or the last statement.
    enum class AfterDelete { Search, Requery };

    // The owner's buttons; null: the owner has no such button.
    struct Buttons {
        QAbstractButton *search = nullptr, *newRecord = nullptr, *edit = nullptr, *deleteRow = nullptr,
                        *exportList = nullptr, *expand = nullptr, *collapse = nullptr, *close = nullptr;
    };
    // The hidden labels that show the chosen node (lblNodeCaption, lblNodeIndex,
    // lblParentCaption, lblParentIndex); they only show it. Null: not shown.
    struct NodeLabels {
        QLabel *nodeCaption = nullptr, *nodeIndex = nullptr, *parentCaption = nullptr, *parentIndex = nullptr;
    };

    struct Options {
        QString categoryTable;   // jf_qybcl …
        // The list's table, search and orders; its columns, when not given, are those of
        // the grid (set before the browser is made) and iid.
        TListSource list;
        TCategoryTree *tree = nullptr;   // the tree view and the grid; both required
        TListGrid *grid = nullptr;
        QStatusBar *statusBar = nullptr;   // "总记录数：" and the count of the last search; null: none
        QWidget *searchField = nullptr;    // a QLineEdit or QComboBox the search reads; cleared at show
        QString searchAll;                 // the search field's item that lists everything ("所有")
        Buttons buttons;
        NodeLabels nodeLabels;
        bool categoryCommands = false;   // the tree's pop-up: N4, N5, N2, N7
        InitialList initialList = InitialList::Nothing;
        int expandDelayMs = 0;             // the one-shot expand after the fill (Timer1); 0: none
        // Run before each category click lists the node (a picker clears its ticks); false
        // ends the click.
        std::function<bool()> beforeCategoryClick;
        // The editors: "新增" with the chosen category (none chosen: the browser refuses),
        // "修改" with the whole current row as the table holds it now.
        std::function<void(const TCategorySelection &)> openNew;
        std::function<void(const TCategorySelection &, const QSqlRecord &row)> openEdit;
        bool reconnectBeforeNew = false;
        // "delete the current row": the question asked first, and what is listed after.
        QString deleteQuestion;
        QString deleteQuestionTitle = QStringLiteral("询问");
        AfterDelete afterDelete = AfterDelete::Search;
    };

    // Wires the owner's controls; a missing tree or grid stops the program.
    TCategoryBrowser(QWidget *owner, const Options &options);

    TCategoryTree *tree() const { return m_tree; }
    TListGrid *grid() const { return m_grid; }
    const Options &options() const { return m_options; }
    // The chosen node as the tree last handed it over; empty while none is chosen.
    TCategorySelection selection() const { return m_selection; }
    // The whole row under the cursor (for an editor); empty, after a message, when it
    // cannot be read or is gone.
    QSqlRecord currentRecord();

    static inline const QString NoRegion = QStringLiteral("请先选择一个区域!");
    static inline const QString NoCategory = QStringLiteral("请先选择一个类别(到本窗体左边的树形列表中选择 )");
    static inline const QString StillRecords = QStringLiteral("此类别下面还有记录，不能删除！");
    static inline const QString RowGone = QStringLiteral("这条记录已不存在（可能已被其他用户删除），请重新查询");

public slots:
    void search();   // the search field's text
    void searchFor(const QString &text);
    void showAll();
    void categoryClick();   // the selected node's records
    void refresh();         // the last statement again (after an editor's save)
    void newRecord();
    void editRecord();
    void deleteCurrentRow();
    void exportList();
    void expandAll();
    void collapseAll();
    void expandTimerTick();
    void addSiblingCategory();   // N4
    void addChildCategory();     // N5
    void deleteCategory();       // N2
    void renameCategory();       // N7

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void firstShow();
    bool load(const TGridQuery &query, bool count, TListPager::Count when = TListPager::Count::First);
    bool takeSelectedCaption();
    bool checkSelected();
    void select(const TCategorySelection &s);
    void addCategory(bool child);
    void buildPopup();
    void wireButtons();

    QWidget *m_owner;
    Options m_options;
    TCategoryTree *m_tree = nullptr;
    TListGrid *m_grid = nullptr;
    QLabel *m_count = nullptr;
    TCategorySelection m_selection;
    QTimer *m_timer = nullptr;
    QMenu *m_popup = nullptr;
    bool m_shown = false;
};
