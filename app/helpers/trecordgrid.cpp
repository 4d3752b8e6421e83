/*
 * Shows the rows of a query in a table and writes edits back one line at a time. The model holds
 * each row as a map by column name; an edit changes the map and keeps a copy of the line as read,
 * and at most one line is pending. Leaving the line, clicking, moving the focus out of the grid or
 * running the query again posts it: an optional hook adjusts the values, the differences go to the
 * writer callback, and the line is read again from the database. Check boxes skip this and are
 * written at once.
 */
#include "app/helpers/trecordgrid.h"
#include "app/helpers/dbfailure.h"
#include "core/data/appconst.h"
#include "core/data/dbaccess.h"
#include "core/data/numbertext.h"
#include "core/data/recordstore.h"
#include "core/data/tabledesc.h"
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QSqlQuery>
#include <QSqlRecord>

TRecordGridModel::TRecordGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void TRecordGridModel::setColumns(const QList<TRecordColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

// Replaces all rows and forgets a pending edit without writing it, so the caller has to post
// first, as setQuery does. When the read fails, the model is left with no rows and the result is
// false.
bool TRecordGridModel::load(const QSqlDatabase &db, const QString &sql, const QVariantMap &values)
{
    beginResetModel();
    m_rows.clear();
    m_pending = -1;
    m_error = {};
    QSqlQuery q(db);
    // Has to be set before the query is executed. It is enough here because the result is walked
    // once, front to back, and each record is copied into m_rows.
    q.setForwardOnly(true);
    m_open = read(db, q, sql, values);
    while (m_open && q.next())
        m_rows.append(m_table->fromRecord(q.record()));
    endResetModel();
    return m_open;
}

void TRecordGridModel::clearRows()
{
    beginResetModel();
    m_rows.clear();
    m_pending = -1;
    m_open = false;
    endResetModel();
}

QVariantMap TRecordGridModel::row(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row] : QVariantMap();
}

// Searches the rows in order and gives -1 when none matches. A row without an iid reads as 0, so 0
// is no usable search value.
int TRecordGridModel::rowOfIid(int iid) const
{
    const QString key = m_table->identity();
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].value(key).toInt() == iid)
            return i;
    return -1;
}

// Does nothing unless this row is the pending one, since m_before belongs to that row alone.
void TRecordGridModel::revert(int row)
{
    if (row != m_pending)
        return;
    m_rows[row] = m_before;
    m_pending = -1;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// Swaps the whole line for a freshly read one, so columns that are not shown are renewed too.
// Edits pending on this line are dropped; those pending on another line stay.
void TRecordGridModel::replace(int row, const QVariantMap &fresh)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row] = fresh;
    if (m_pending == row)
        m_pending = -1;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// For the pending line this is the copy taken before its first edit; any other line is held as it
// was read, so the row itself serves.
QVariantMap TRecordGridModel::stored(int row) const { return row == m_pending ? m_before : this->row(row); }

// Check columns are left out because a toggle has already been written by the time a line is
// posted.
QVariantMap TRecordGridModel::editableValues(int row) const
{
    QVariantMap out;
    if (row < 0 || row >= m_rows.size())
        return out;
    for (const TRecordColumn &c : m_columns)
        if (c.editable && c.kind != TGridKind::Bool)
            out.insert(c.field, m_rows[row].value(c.field));
    return out;
}

// Merges the given columns into the line and leaves the others alone, unlike replace. The line
// then counts as posted, so a later post finds nothing pending.
void TRecordGridModel::settle(int row, const QVariantMap &stored)
{
    if (row < 0 || row >= m_rows.size())
        return;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        m_rows[row].insert(it.key(), it.value());
    if (m_pending == row)
        m_pending = -1;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int TRecordGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TRecordGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TRecordGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const TRecordColumn &c = m_columns[index.column()];
    const QVariant v = m_rows[index.row()].value(c.field);
    if (c.kind == TGridKind::Bool) {
        if (role == Qt::CheckStateRole)
            return GridCellBool(v) ? Qt::Checked : Qt::Unchecked;
        // No text for a check column, otherwise the value would be drawn beside the box.
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return GridCellText(c.kind, v);
    if (role == Qt::TextAlignmentRole && c.kind == TGridKind::Number)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool TRecordGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size() || !m_columns[index.column()].editable)
        return false;
    const TRecordColumn &c = m_columns[index.column()];
    QVariantMap &row = m_rows[index.row()];
    if (c.kind == TGridKind::Bool) {
        if (role != Qt::CheckStateRole)
            return false;
        // The line does not become pending: checkToggled makes the grid write the new state before
        // this call returns.
        row.insert(c.field, value.toInt() == Qt::Checked);
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit checkToggled(index.row());
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    const QString text = value.toString().trimmed();
    // a cell left as it is shown keeps its stored value, whatever digits the display dropped
    if (text == GridCellText(c.kind, row.value(c.field)))
        return true;
    QVariant typed;
    switch (c.kind) {
    case TGridKind::Number:
    case TGridKind::Integer: {
        double d = 0;
        // An emptied number cell skips the parsing and takes the 0 that d starts with; text that
        // does not parse leaves the cell as it was.
        if (!text.isEmpty() && !ParseNumberText(text, &d))
            return false;   // refused, never read as 0
        typed = d;
        break;
    }
    case TGridKind::Date:
    case TGridKind::DateTime: {
        // An emptied date leaves `typed` an invalid QVariant, which stands for no date.
        if (text.isEmpty())
            break;
        const QDate d = QDate::fromString(text, AppConst::DateFormat);
        if (!d.isValid())
            return false;
        typed = QDateTime(d, QTime(0, 0));
        break;
    }
    default:
        typed = value.toString();
        break;
    }
    if (row.value(c.field) == typed)
        return true;
    // The copy is taken once per line, before its first change. With a quantity going 3, 5, 7 it
    // still holds 3, which is what the post compares with. There is room for one copy only, so a
    // line must be posted before another is edited.
    if (m_pending != index.row())
        m_before = row;
    row.insert(c.field, typed);
    m_pending = index.row();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TRecordGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !m_columns[index.column()].editable)
        return f;
    return m_columns[index.column()].kind == TGridKind::Bool ? f | Qt::ItemIsUserCheckable : f | Qt::ItemIsEditable;
}

QVariant TRecordGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < m_columns.size() ? m_columns[section].caption : QVariant();
}

TRecordGrid::TRecordGrid(QWidget *parent) : QTableView(parent), m_model(new TRecordGridModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (!m_model->isOpen() || m_model->rowCount() == 0)
            return;
        // a click posts the line it lands on, edited or not, as leaving it would
        if (postRow(m_model->pendingRow()) && postRow(index.row(), true))
            emit cellClicked(index.row());
    });
    connect(m_model, &TRecordGridModel::checkToggled, this, &TRecordGrid::writeCheck);
    // The signal comes for every focus change in the application; focusMoved picks out those that
    // leave this grid.
    connect(qApp, &QApplication::focusChanged, this, &TRecordGrid::focusMoved);
}

void TRecordGrid::setColumns(const QList<TRecordColumn> &columns)
{
    m_model->setColumns(columns);
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].width > 0)
            setColumnWidth(i, columns[i].width);
}

bool TRecordGrid::setQuery(const QSqlDatabase &db, const QString &sql, const QVariantMap &values)
{
    // Must come before the load, which discards pending edits. The current iid is also taken
    // before it, because the model reset loses the current index.
    post();
    const int iid = currentValue(m_model->table().identity()).toInt();
    m_db = db;
    m_sql = sql;
    m_values = values;
    const bool ok = m_model->load(db, sql, values);
    // Returns to the line that was current, by iid and not by position, as rows may have moved.
    // With no previous line the iid is 0 and the first row is chosen.
    if (ok && m_model->rowCount() > 0 && !(iid > 0 && locateIid(iid)))
        setCurrentRowIndex(0);
    return ok;
}

bool TRecordGrid::refresh() { return m_sql.isEmpty() || setQuery(m_db, m_sql, m_values); }

void TRecordGrid::clear()
{
    m_model->clearRows();
    // With the query text gone, a later refresh has nothing to run and reports success.
    m_sql.clear();
}

bool TRecordGrid::post() { return postRow(m_model->pendingRow()); }

int TRecordGrid::currentRowIndex() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

QVariant TRecordGrid::currentValue(const QString &field) const { return value(currentRowIndex(), field); }

QVariant TRecordGrid::value(int row, const QString &field) const { return m_model->row(row).value(field); }

void TRecordGrid::setCurrentRowIndex(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(m_model->index(row, column));
}

bool TRecordGrid::locateIid(int iid)
{
    const int row = m_model->rowOfIid(iid);
    if (row < 0)
        return false;
    setCurrentRowIndex(row);
    return true;
}

void TRecordGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // the base commits an open cell editor first; leaving the line then writes it
    QTableView::currentChanged(current, previous);
    // Moving within a line posts nothing: from row 2, column 1 to row 2, column 3 the edit stays
    // pending, and going on to row 3 writes row 2.
    if (previous.isValid() && current.row() != previous.row())
        postRow(previous.row());
}

// True means nothing stands in the way of going on, also when there was nothing to write; false
// means a write failed. With `evenUntouched` a line nobody edited still passes through
// m_beforePost, and is written if the hook returns values that differ from the stored ones.
bool TRecordGrid::postRow(int row, bool evenUntouched)
{
    // Row -1, meaning no pending line, ends here as success. So does a post started while another
    // runs, for example by a slot of linePosted or by a focus change, which keeps a line from
    // being written twice.
    if (row < 0 || row >= m_model->rowCount() || m_posting)
        return true;
    if (row != m_model->pendingRow() && !evenUntouched)
        return true;
    m_posting = true;
    const QVariantMap typed = m_model->editableValues(row);
    const QVariantMap values = m_beforePost ? m_beforePost(typed) : typed;
    // only what differs from the stored line is written: a note another desk changed meanwhile
    // is not overwritten by a quantity typed here
    const QVariantMap stored = m_model->stored(row);
    QVariantMap changed;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (stored.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // Typing 5 over 3 and then 3 again ends here: the line was pending but equals its stored copy,
    // so the writer is not called.
    if (changed.isEmpty()) {
        m_model->settle(row, values);
        m_posting = false;
        return true;
    }
    const QVariantMap held = m_model->row(row);
    const int iid = held.value(m_model->table().identity()).toInt();
    DbError error;
    // Without a writer the post counts as failed and the edits are taken back.
    const bool ok = m_writer && m_writer(iid, stored, changed, &error);
    if (ok) {
        // only the changed columns were written: the others may hold another desk's values
        const QVariantMap fresh = RecordStore(m_db, m_model->table()).row(iid);
        // The write succeeded but the row could not be read back, so the line keeps the values
        // just written.
        if (fresh.isEmpty())
            m_model->settle(row, values);
        else
            m_model->replace(row, fresh);
        emit linePosted(row);
    } else {
        DbFailure::show(m_writeCaption, error, this);
        // the line shows again what is stored, not edits that were never written
        reloadRow(row, iid);
    }
    m_posting = false;
    return ok;
}

void TRecordGrid::reloadRow(int row, int iid)
{
    RecordStore store(m_db, m_model->table());
    const QVariantMap fresh = store.row(iid);
    if (fresh.isEmpty())   // gone, or unreadable: the line as it was read
        m_model->revert(row);
    else
        m_model->replace(row, fresh);
    emit lineReread(row);
}

// The signal carries only the row, so each editable check column of the line is written, one
// writer call per column. m_beforePost is not asked, and the line is not read again afterwards.
void TRecordGrid::writeCheck(int row)
{
    for (const TRecordColumn &c : m_model->columns()) {
        if (c.kind != TGridKind::Bool || !c.editable)
            continue;
        const QVariantMap values{{c.field, m_model->row(row).value(c.field)}};
        DbError error;
        const int iid = m_model->row(row).value(m_model->table().identity()).toInt();
        if (m_writer && m_writer(iid, m_model->stored(row), values, &error)) {
            emit linePosted(row);
        } else {
            DbFailure::show(m_writeCaption, error, this);
            m_model->settle(row, {{c.field, !values.value(c.field).toBool()}});
        }
    }
}

void TRecordGrid::focusMoved(QWidget *old, QWidget *now)
{
    // An open cell editor is a child of the grid and counts as inside, so starting to edit a cell
    // posts nothing. A null widget, as when the application loses the focus, counts as outside.
    auto inside = [this](QWidget *w) { return w && (w == this || isAncestorOf(w)); };
    // Falls back to the current line when none is pending, so m_beforePost sees that line before
    // the focus is gone. With no current line the row is -1 and nothing happens.
    if (inside(old) && !inside(now))
        postRow(m_model->pendingRow() >= 0 ? m_model->pendingRow() : currentRowIndex(), true);
}
