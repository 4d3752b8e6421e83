#pragma once
#include "core/data/dberror.h"
#include "core/data/tabledesc.h"
#include "core/lists/gridquery.h"
#include "core/lists/listcount.h"
#include "core/lists/listpager.h"
#include <QAbstractTableModel>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QTableView>
#include <QVariant>
#include <QVector>
#include <functional>

class QComboBox;
class QLineEdit;
class TListGridFind;

// How a list grid shows a stored column of this type.
TGridKind GridKindOf(TableDesc::Type type);

// One column of a list grid: the query field it shows, its caption and width; hidden columns
// stay in the grid (and leave a gap in the .xls export); check columns show a check box that
// a click turns over.
struct TGridColumn {
    QString field;
    QString caption = {};
    int width = 0;   // 0: the view's default
    bool visible = true;
    bool check = false;
    TGridKind kind = TGridKind::Auto;
};

// The rows of a query as a list grid shows them, read through a TListPager (counted, read in
// blocks, sorted, located and searched in SQL, streamed whole to the exports). Check boxes
// turned over are kept by the row's key until the next load.
class TListGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    ~TListGridModel() override;

    void setColumns(const QList<TGridColumn> &columns);
    const QList<TGridColumn> &columns() const { return m_columns; }
    // Counts the rows and reads the first block; false with lastError() when it fails (the
    // list is then empty). Count::Later: see TListPager; countRows() adds the rows counted.
    bool load(const QSqlDatabase &db, const TGridQuery &query, TListPager::Count when = TListPager::Count::First);
    // A whole select, its ORDER BY last, with positional or named values.
    bool load(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
    {
        return load(db, TGridQuery::fromSelect(sql, values));
    }
    bool loadNamed(const QSqlDatabase &db, const QString &sql, const QVariantMap &values)
    {
        return load(db, TGridQuery::fromSelect(sql, values));
    }
    bool reload();   // the same query again, in its own order
    void clearRows();
    bool counted() const { return m_pager.counted(); }
    // The count of a list loaded with its count later: the rows past the first block
    // arrive, rowsCounted() says so (false: the count failed, lastError() says why).
    // countRows() counts at once (what needs the list's length), countInBackground() on a
    // thread and connection of its own while the window goes on answering; a load or a
    // clear drops a count still running.
    bool countRows();
    void countInBackground();
    bool counting() const;
    // Goes up with every load and clear: a count asked for an earlier list is not made.
    quint64 loadSerial() const { return m_loadSerial; }
    // Why the last load failed, in our words; lastDbError() has the driver's text too.
    QString lastError() const { return m_pager.lastError(); }
    DbError lastDbError() const { return m_pager.lastDbError(); }
    bool isOpen() const { return m_pager.isOpen(); }
    const TListPager &pager() const { return m_pager; }

    int fieldIndex(const QString &field) const;   // -1 when the query has no such field
    QMetaType fieldType(int fieldIdx) const;
    QVariant fieldValue(int row, int fieldIdx) const;
    void setFieldValue(int row, int fieldIdx, const QVariant &value);
    // The kind of a grid column: its own, or the field's when it says Auto.
    TGridKind columnKind(int column) const;
    int columnField(int column) const { return fieldOfColumn(column); }
    QString keyName() const { return m_pager.keyName(); }
    // The texts of a row's cells in the given grid columns, as shown.
    bool rowShows(int row, const QList<int> &columns, const QString &text, int *column = nullptr) const;

    // The row of the record whose key is `key`; -1 when the list has none.
    int rowOfKey(const QVariant &key) const;
    // The first row in the list's order whose field equals the value (or starts with it);
    // -1 when none.
    int locateRow(const QString &field, const QVariant &value, bool caseInsensitive, bool partial) const;
    // The next row after `from` (wrapping, `from` itself last) showing the text in one of the
    // grid columns; -1 when none.
    int findRow(const QString &text, const QList<int> &columns, int from) const;
    // Every row from the database in the list's order (nothing held), as many as the list
    // counted; `row` gets the fields in fieldIndex() order and returns false to stop.
    bool streamRows(const std::function<bool(const QVector<QVariant> &)> &row, DbError *error) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    void checkToggled(int row, const QString &field, bool checked);
    void rowsCounted(bool ok);

private:
    using Row = TListPager::Row;

    int fieldOfColumn(int column) const;
    QString overlayKey(int row, const Row &r) const;
    void takeCount(int rows);
    void dropCount();

    QList<TGridColumn> m_columns;
    TListPager m_pager;
    QVector<TGridKind> m_fieldKinds;                  // from the field types
    QVector<int> m_colField;                          // grid column -> field index
    QHash<QString, QHash<int, QVariant>> m_overlay;   // ticks by row key
    quint64 m_loadSerial = 0;
    TListCount *m_counter = nullptr;   // the count in the background, made when first asked for
};

// The list grid every list window uses: row numbers in the vertical header, whole-row
// selection, no editing, click-to-sort in SQL, Ctrl+F find, check-box columns, typed columns.
class TListGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TListGrid(QWidget *parent = nullptr);

    // Columns in grid order; with none set, every field of the query under its own name.
    void setColumns(const QList<TGridColumn> &columns);
    // Columns of a stored table: each takes the caption, width and kind of its description
    // where it gives none of its own; a column the table lacks stops the program (as
    // TableDesc::require). The walk of every grid reads `describedTable()`.
    void setColumns(const TableDesc &table, const QList<TGridColumn> &columns);
    const TableDesc *describedTable() const { return m_described; }
    bool setQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
    bool setQuery(const QSqlDatabase &db, const QString &sql, const QVariantMap &values);
    // Count::Later: the first screen is painted before the rows are counted, the count
    // is made in the background once the events waiting are done (rowsCounted()); another
    // query drops it.
    bool setQuery(const QSqlDatabase &db, const TGridQuery &query, TListPager::Count when = TListPager::Count::First);
    bool refresh();   // runs the last query again and tries to stay on the same key
    void clear();
    QString lastError() const { return m_model->lastError(); }
    DbError lastDbError() const { return m_model->lastDbError(); }

    TListGridModel *gridModel() const { return m_model; }
    bool isOpen() const { return m_model->isOpen(); }
    int rowCount() const { return m_model->rowCount(); }
    QVariant value(int row, const QString &field) const;
    int currentRowIndex() const;   // -1: none
    QVariant currentValue(const QString &field) const;
    void setCurrentRowIndex(int row);
    enum LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)
    // Moves to the first row whose field equals the value (the record's iid after an edit);
    // PartialKey: whose text starts with it. False, staying put, when there is none.
    bool locate(const QString &field, const QVariant &value, LocateOptions options = {});

    // The mouse wheel moves the current row instead of scrolling the view.
    void setWheelMovesRow(bool on) { m_wheelMovesRow = on; }
    bool wheelMovesRow() const { return m_wheelMovesRow; }

    // For the exports: grid columns that are shown, their captions and fields.
    QList<int> visibleColumns() const;
    int columnCount() const { return m_model->columnCount(); }
    QString columnCaption(int column) const;
    QString columnField(int column) const;

    // Typing in the grid: the first row whose cell in the current column starts with what
    // was typed (case aside), found in SQL.
    void keyboardSearch(const QString &search) override;

    void showFindDialog();
    // The find: next row (after the current one, wrapping) whose cell in the column
    // (-1: any visible column) contains the text; false when none.
    bool findNext(const QString &text, int column = -1);

signals:
    // The current row is another record: however it moved (a click, a drag, the keys, the
    // wheel, the find, a locate or the window's own move), a new list's first row, or -1 when
    // a new list is empty. A list whose row shows details elsewhere loads them on this, and
    // on nothing else, so no way of moving leaves them behind.
    void currentRowChanged(int row);
    // A click on the row that was current already (a list loaded by a click loads it again;
    // a click that moves the row says so as currentRowChanged alone).
    void currentRowClicked(int row);
    void checkToggled(int row, const QString &field, bool checked);
    // A list loaded with its count later has been counted (false: the count failed).
    void rowsCounted(bool ok);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void applyColumns();
    void countLater();

    TListGridModel *m_model;
    QVariant m_keptKey;   // the current row's key across a sort
    QString m_typed;      // what has been typed in a row, for keyboardSearch
    QElapsedTimer m_typedAt;
    TListGridFind *m_find = nullptr;
    bool m_wheelMovesRow = false;
    int m_wheelRest = 0;   // eighths of a degree not yet turned into a row
    int m_pressRow = -1;   // the current row when the mouse was pressed
    const TableDesc *m_described = nullptr;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TListGrid::LocateOptions)

// The grid's find dialog (Ctrl+F): text, column, "查找下一个".
class TListGridFind : public QDialog
{
    Q_OBJECT
public:
    explicit TListGridFind(TListGrid *grid);
    QLineEdit *text() const { return m_text; }
    void reloadColumns();

private:
    TListGrid *m_grid;
    QLineEdit *m_text;
    QComboBox *m_column;
};
