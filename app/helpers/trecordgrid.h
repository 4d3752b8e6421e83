#pragma once
#include "app/helpers/tlistgrid.h"
#include "core/data/dbstore.h"
#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QTableView>
#include <QVariantMap>
#include <QVector>
#include <functional>

class TableDesc;

// One column of an editable record grid: the field, its caption, whether the operator may
// type into it, and how it shows (numbers shortest, dates yyyy-MM-dd, Booleans a check box).
struct TRecordColumn {
    QString field;
    QString caption;
    int width = 0;
    bool editable = false;
    TGridKind kind = TGridKind::Text;
};

// The rows of one described table selected by the owner's statement, held whole (a
// product's cost lines, never a whole table), edited in a buffer of one row.
class TRecordGridModel : public QAbstractTableModel, public DbStore
{
    Q_OBJECT
public:
    explicit TRecordGridModel(QObject *parent = nullptr);
    void setTable(const TableDesc &table) { m_table = &table; }

    void setColumns(const QList<TRecordColumn> &columns);
    const QList<TRecordColumn> &columns() const { return m_columns; }
    const TableDesc &table() const { return *m_table; }
    const TableDesc *described() const { return m_table; }   // null before setTable
    // Runs the select (every column of the table and iid) and keeps its rows; false with
    // lastDbError() when it failed (the list is then empty and closed).
    bool load(const QSqlDatabase &db, const QString &sql, const QVariantMap &values);
    void clearRows();
    bool isOpen() const { return m_open; }
    QVariantMap row(int row) const;   // as held, buffered edits included
    int rowOfIid(int iid) const;
    // The row whose edits wait to be written; -1 when none.
    int pendingRow() const { return m_pending; }
    QVariantMap editableValues(int row) const;   // the row's editable columns as held
    QVariantMap stored(int row) const;           // the row as read, without its edits
    // After a write: the row shows what was stored; the buffer is empty.
    void settle(int row, const QVariantMap &stored);
    // After a failed write: the row as it was before its edits.
    void revert(int row);
    // After a failed write: the row as read again, its edits dropped.
    void replace(int row, const QVariantMap &fresh);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A check box was turned over: written at once by the grid.
    void checkToggled(int row);

private:
    const TableDesc *m_table = nullptr;
    QList<TRecordColumn> m_columns;
    QVector<QVariantMap> m_rows;
    int m_pending = -1;
    QVariantMap m_before;   // the pending row as stored
    bool m_open = false;
};

// An editable grid over the rows of a described table. A line's edits wait in a buffer and
// are written by iid when the line is posted: when the cursor leaves the line, on a click on
// any of its cells and when the grid loses the focus (the last two post the line even when
// untouched, should the rule change it); a check box is written the moment it turns over. Before every write the owner's hook turns the typed columns into the written ones
// (derived amounts); after it the line shows what was stored. A failed write is said in our
// words and the line is read again, so it shows what is stored (another desk's change
// included). Rows are never inserted or deleted from the keyboard.
class TRecordGrid : public QTableView
{
    Q_OBJECT
public:
    // Writes the line `iid` with the columns given; `read` is the line as the grid read it,
    // for a writer that refuses a line changed since. False with the error filled in.
    using Writer = std::function<bool(int iid, const QVariantMap &read, const QVariantMap &values, DbError *error)>;
    using BeforePost = std::function<QVariantMap(const QVariantMap &typed)>;

    explicit TRecordGrid(QWidget *parent = nullptr);
    // The table whose rows the grid shows and writes; before the columns.
    void setTable(const TableDesc &table) { m_model->setTable(table); }

    void setColumns(const QList<TRecordColumn> &columns);
    void setWriter(Writer writer) { m_writer = std::move(writer); }
    void setBeforePost(BeforePost hook) { m_beforePost = std::move(hook); }
    // What a failed write is called in the message ("保存材料" …).
    void setWriteCaption(const QString &caption) { m_writeCaption = caption; }

    // Posts the waiting line first, then reads the statement; the cursor stays on the same
    // iid when it is still listed, else on the first row.
    bool setQuery(const QSqlDatabase &db, const QString &sql, const QVariantMap &values);
    bool refresh();
    void clear();
    // Writes the waiting line, if any; false when the write failed (already said).
    bool post();

    TRecordGridModel *recordModel() const { return m_model; }
    bool isOpen() const { return m_model->isOpen(); }
    int rowCount() const { return m_model->rowCount(); }
    int currentRowIndex() const;   // -1: none
    QVariant currentValue(const QString &field) const;
    QVariant value(int row, const QString &field) const;
    void setCurrentRowIndex(int row);
    bool locateIid(int iid);
    DbError lastDbError() const { return m_model->lastDbError(); }

signals:
    // A click on a cell, after the line was posted.
    void cellClicked(int row);
    // A line was written (after a post or a check box).
    void linePosted(int row);
    // A line was read again after a failed write (another desk may have changed it).
    void lineReread(int row);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    bool postRow(int row, bool evenUntouched = false);
    void reloadRow(int row, int iid);
    void writeCheck(int row);
    void focusMoved(QWidget *old, QWidget *now);

    TRecordGridModel *m_model;
    QSqlDatabase m_db;
    QString m_sql;
    QVariantMap m_values;
    Writer m_writer;
    BeforePost m_beforePost;
    QString m_writeCaption = QStringLiteral("保存");
    bool m_posting = false;
};
