#pragma once
#include "core/dberror.h"
#include "core/gridquery.h"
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

// What a grid column holds, and so how it is shown and exported on every engine: dates as
// yyyy-MM-dd whether the engine stores text or a date, Booleans as a check box (text
// "True"/"False" in exports) whether it stores 1 or true. Auto: from the driver's field type.
enum class TGridKind { Auto, Text, Integer, Number, Date, DateTime, Bool };

// One column of a list grid: the query field it shows, its caption and width; hidden columns
// stay in the grid (and leave a gap in the .xls export); check columns show a check box that
// a click turns over.
struct TGridColumn {
    QString field;
    QString caption;
    int width = 0;          // 0: the view's default
    bool visible = true;
    bool check = false;
    TGridKind kind = TGridKind::Auto;
};

// A value of a column of that kind as text: numbers in their shortest exact form, dates
// yyyy-MM-dd (date-times with H:mm:ss unless at midnight), Booleans "True"/"False", nulls empty.
QString GridCellText(TGridKind kind, const QVariant &value);
bool GridCellBool(const QVariant &value);

// The rows of a query as a list grid shows them, never all held: counted in SQL, fetched in
// blocks around what the view shows (a few thousand rows kept at most), sorted, located and
// searched in SQL, and streamed whole to the exports. Check boxes turned over are kept by
// the row's key until the next load.
class TListGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    ~TListGridModel() override;

    void setColumns(const QList<TGridColumn> &columns);
    const QList<TGridColumn> &columns() const { return m_columns; }
    // Counts the rows and reads the first block; false with lastError() when it fails (the
    // list is then empty).
    bool load(const QSqlDatabase &db, const TGridQuery &query);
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
    // Why the last load failed, in our words; lastDbError() has the driver's text too.
    QString lastError() const { return m_error.message(); }
    DbError lastDbError() const { return m_error; }
    bool isOpen() const { return m_open; }

    int fieldIndex(const QString &field) const;   // -1 when the query has no such field
    QMetaType fieldType(int fieldIdx) const;
    QVariant fieldValue(int row, int fieldIdx) const;
    void setFieldValue(int row, int fieldIdx, const QVariant &value);
    // The kind of a grid column: its own, or the field's when it says Auto.
    TGridKind columnKind(int column) const;
    int columnField(int column) const { return fieldOfColumn(column); }
    QString keyName() const { return m_keyField >= 0 ? m_fieldNames[m_keyField] : QString(); }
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
    bool streamRows(const std::function<bool(const QVector<QVariant> &)> &row, QString *error) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    void checkToggled(int row, const QString &field, bool checked);

private:
    struct OrderTerm {
        QString field;
        bool desc = false;
    };
    using Row = QVector<QVariant>;
    struct Block {
        QVector<Row> rows;
        quint64 used = 0;
    };

    int fieldOfColumn(int column) const;
    const Row *rowAt(int row) const;
    bool fetchBlock(int block) const;
    QString withSource(const QString &selectFromQ, const QString &narrowTo = QString()) const;
    QString orderClause(bool reversed = false) const;
    bool fetchBlockAround(int pos, const Row &x) const;
    bool fewOfTable(int rows) const;
    void storeBlock(int block, Block b) const;
    QList<OrderTerm> terms() const;
    QStringList orderParts(const Row &row, bool before, const QString &param, QVariantMap *binds) const;
    QString rowsBeforeSql(const Row &row, QVariantMap *binds) const;
    QString rowsAfterCondition(const Row &row, QVariantMap *binds) const;
    int positionOf(const Row &row) const;
    int firstRowWhere(const QString &condition, const QVariantMap &binds, const Row *after, Row *found,
                      bool few = false) const;
    QString findCondition(const QString &text, const QList<int> &columns, QVariantMap *binds) const;
    QString overlayKey(int row, const Row &r) const;
    bool exec(class QSqlQuery &q, const QString &sql, const QVariantMap &extra = {},
              const QSqlDatabase *db = nullptr) const;
    int linearFind(int from, const std::function<bool(int)> &match) const;

    QList<TGridColumn> m_columns;
    QSqlDatabase m_db;
    TGridQuery m_query;
    QList<OrderTerm> m_order;
    bool m_narrow = false;           // few rows: read them through the index, then sort
    QStringList m_fieldNames;        // lower case
    QVector<QMetaType> m_fieldTypes;
    QVector<TGridKind> m_fieldKinds;  // from the field types
    QVector<int> m_colField;         // grid column -> field index
    int m_keyField = -1;
    int m_count = 0;
    mutable QHash<int, Block> m_blocks;
    mutable quint64 m_clock = 0;
    QHash<QString, QHash<int, QVariant>> m_overlay;   // ticks by row key
    mutable DbError m_error;
    bool m_open = false;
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
    bool setQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {});
    bool setQuery(const QSqlDatabase &db, const QString &sql, const QVariantMap &values);
    bool setQuery(const QSqlDatabase &db, const TGridQuery &query);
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
    void currentRowChanged(int row);
    void checkToggled(int row, const QString &field, bool checked);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void applyColumns();

    TListGridModel *m_model;
    QVariant m_keptKey;   // the current row's key across a sort
    QString m_typed;      // what has been typed in a row, for keyboardSearch
    QElapsedTimer m_typedAt;
    TListGridFind *m_find = nullptr;
    bool m_wheelMovesRow = false;
    int m_wheelRest = 0;   // eighths of a degree not yet turned into a row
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
