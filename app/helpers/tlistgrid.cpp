/*
 * Shows the rows of a database query in a table view, keeps values set in the grid over them, and
 * sorts, finds and counts rows. TListGrid hands a query to TListGridModel, which resets itself
 * around the load in TListPager; the reset brings the grid back to apply the columns and place the
 * cursor. The number of rows may be open at first: setQuery() with a TGridQuery and refresh()
 * paint what is there and count afterwards, while steps that need the full length call countRows()
 * first. The find dialog works through findNext().
 */
#include "app/helpers/tlistgrid.h"
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

namespace {
bool isNumber(TGridKind k) { return k == TGridKind::Integer || k == TGridKind::Number; }
}

// Stored date-times show as dates in every list.
TGridKind GridKindOf(TableDesc::Type type)
{
    switch (type) {
    case TableDesc::Type::Text:
        return TGridKind::Text;
    case TableDesc::Type::Number:
        return TGridKind::Number;
    case TableDesc::Type::Integer:
        return TGridKind::Integer;
    case TableDesc::Type::DateTime:
        return TGridKind::Date;
    case TableDesc::Type::Bool:
        return TGridKind::Bool;
    case TableDesc::Type::Bytes:
        // Bytes gets no kind of its own: it leaves the switch and comes back as Auto, for which
        // columnKind() goes by the type of the loaded field.
        break;
    }
    return TGridKind::Auto;
}

// ---- model

TListGridModel::~TListGridModel() = default;

void TListGridModel::setColumns(const QList<TGridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_colField.clear();
    // A field that the result lacks maps to -1, and fieldValue() answers an invalid value for it.
    // The name is lowered before the lookup, so a column may spell its field in any case as long
    // as the pager's names are in lower case.
    for (const TGridColumn &c : m_columns)
        m_colField << m_pager.fieldNames().indexOf(c.field.toLower());
    endResetModel();
}

bool TListGridModel::load(const QSqlDatabase &db, const TGridQuery &query, TListPager::Count when)
{
    // A count still running belongs to the old statement; its result must not reach the new rows.
    dropCount();
    beginResetModel();
    // countLater() compares this number to see whether another list has taken over since it was
    // called.
    ++m_loadSerial;
    m_overlay.clear();
    if (!m_pager.load(db, query, when)) {
        // On failure the columns stay but map to no field, and the reset is still ended, because
        // every beginResetModel() needs its endResetModel().
        m_fieldKinds.clear();
        m_colField.fill(-1);
        endResetModel();
        return false;
    }
    const QStringList &names = m_pager.fieldNames();
    m_fieldKinds.clear();
    for (const QMetaType &t : m_pager.fieldTypes())
        m_fieldKinds << GridKindOfType(t);
    // Without given columns the first load makes one per field. They are kept from then on, so a
    // later query with other fields still shows these until setColumns() replaces them.
    if (m_columns.isEmpty())
        for (const QString &name : names)
            m_columns << TGridColumn{.field = name, .caption = name};
    m_colField.clear();
    for (const TGridColumn &c : std::as_const(m_columns))
        m_colField << names.indexOf(c.field.toLower());
    endResetModel();
    return true;
}

bool TListGridModel::reload()
{
    if (m_pager.query().from.isEmpty())
        return false;
    // A copy of its own, so that load() does not read the query out of the very pager it is
    // changing.
    const TGridQuery q = m_pager.query();
    return load(m_pager.database(), q, m_pager.counts());
}

bool TListGridModel::countRows()
{
    if (m_pager.counted())
        return true;
    // This call counts and waits for the result, so a background count of the same rows is no
    // longer wanted.
    dropCount();
    int rows = 0;
    if (!m_pager.readCount(&rows)) {
        emit rowsCounted(false);
        return false;
    }
    takeCount(rows);
    return true;
}

void TListGridModel::countInBackground()
{
    // Nothing to start when the number is known, when no list is open, or when a count is already
    // on its way.
    if (m_pager.counted() || !m_pager.isOpen() || counting())
        return;
    if (!m_counter) {
        m_counter = new TListCount(this);
        connect(m_counter, &TListCount::counted, this, [this](int rows, const DbError &error) {
            // countRows() may have supplied the number in the meantime; the late result is then
            // ignored.
            if (m_pager.counted())
                return;
            if (error.isError()) {
                m_pager.countFailed(error);
                emit rowsCounted(false);
                return;
            }
            takeCount(rows);
        });
    }
    m_counter->start(m_pager.database(), m_pager.countStatement());
}

bool TListGridModel::counting() const { return m_counter && m_counter->running(); }

void TListGridModel::dropCount()
{
    if (m_counter)
        m_counter->drop();
}

// The rows counted arrive (or go: rows deleted meanwhile).
void TListGridModel::takeCount(int rows)
{
    // The pager's count changes between the begin and end calls because rowCount() reads it. With
    // 100 rows held and 250 counted, rows 100 to 249 are inserted; with 97 counted, rows 97 to 99
    // are removed.
    const int held = m_pager.count();
    if (rows > held) {
        beginInsertRows({}, held, rows - 1);
        m_pager.setCounted(rows);
        endInsertRows();
    } else if (rows < held) {   // rows deleted meanwhile
        beginRemoveRows({}, rows, held - 1);
        m_pager.setCounted(rows);
        endRemoveRows();
    } else {
        m_pager.setCounted(rows);
    }
    emit rowsCounted(true);
}

void TListGridModel::clearRows()
{
    dropCount();
    beginResetModel();
    // Raised here too, so that a count scheduled for the cleared list is not started.
    ++m_loadSerial;
    m_pager.clear();
    m_overlay.clear();
    endResetModel();
}

QString TListGridModel::overlayKey(int row, const Row &r) const
{
    // Values set in the grid are filed under the key's text, so they stay with their record when a
    // sort moves it. In a list without a key field the row number takes that place.
    const int key = m_pager.keyField();
    return key >= 0 ? r[key].toString() : QString::number(row);
}

int TListGridModel::fieldIndex(const QString &field) const { return m_pager.fieldIndex(field); }

QMetaType TListGridModel::fieldType(int fieldIdx) const { return m_pager.fieldTypes().value(fieldIdx); }

QVariant TListGridModel::fieldValue(int row, int fieldIdx) const
{
    if (fieldIdx < 0 || fieldIdx >= m_pager.fieldNames().size())
        return QVariant();
    const Row *r = m_pager.rowAt(row);
    if (!r)
        return QVariant();
    // A value set in the grid covers the one read from the database; other fields of the same row
    // still come from the pager.
    if (!m_overlay.isEmpty()) {
        const auto it = m_overlay.constFind(overlayKey(row, *r));
        if (it != m_overlay.constEnd() && it->contains(fieldIdx))
            return it->value(fieldIdx);
    }
    return (*r)[fieldIdx];
}

void TListGridModel::setFieldValue(int row, int fieldIdx, const QVariant &value)
{
    if (fieldIdx < 0 || fieldIdx >= m_pager.fieldNames().size())
        return;
    const Row *r = m_pager.rowAt(row);
    if (!r)
        return;
    // The value is held in the overlay only: nothing is written to the database, and the next
    // load() or clearRows() drops it.
    m_overlay[overlayKey(row, *r)].insert(fieldIdx, value);
    // Several columns may show the same field, so every one that does is repainted.
    for (int c = 0; c < m_colField.size(); ++c)
        if (m_colField[c] == fieldIdx)
            emit dataChanged(index(row, c), index(row, c));
}

TGridKind TListGridModel::columnKind(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return TGridKind::Text;
    // The column's own kind comes first, then that of the loaded field; a column with neither,
    // such as one mapped to -1, is treated as text.
    if (m_columns[column].kind != TGridKind::Auto)
        return m_columns[column].kind;
    const int f = fieldOfColumn(column);
    return f >= 0 && f < m_fieldKinds.size() ? m_fieldKinds[f] : TGridKind::Text;
}

bool TListGridModel::rowShows(int row, const QList<int> &columns, const QString &text, int *column) const
{
    for (int c : columns) {
        const TGridKind kind = columnKind(c);
        if (kind == TGridKind::Bool || m_columns.value(c).check)
            continue;   // a check box shows no text
        // The comparison uses the text as the cell displays it, not the stored value, so a date is
        // found the way it is written in the list.
        if (GridCellText(kind, fieldValue(row, fieldOfColumn(c))).contains(text, Qt::CaseInsensitive)) {
            if (column)
                *column = c;
            return true;
        }
    }
    return false;
}

int TListGridModel::rowOfKey(const QVariant &key) const { return m_pager.rowOfKey(key); }

int TListGridModel::locateRow(const QString &field, const QVariant &value, bool caseInsensitive, bool partial) const
{
    const int f = fieldIndex(field);
    if (!isOpen() || rowCount() == 0 || f < 0)
        return -1;
    if (m_pager.keyField() < 0) {
        // a list without a key is a short one: look at its rows
        const QString wanted = value.toString();
        const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return TListPager::linearFind(rowCount(), rowCount() - 1, [&](int r) {
            const QString have = fieldValue(r, f).toString();
            return partial ? have.startsWith(wanted, cs) : have.compare(wanted, cs) == 0;
        });
    }
    return m_pager.locateRow(field, value, caseInsensitive, partial);
}

int TListGridModel::findRow(const QString &text, const QList<int> &columns, int from) const
{
    QList<TListPager::FindColumn> find;
    for (int c : columns) {
        const int f = fieldOfColumn(c);
        // Columns that map to no field or show a check box are left out of the search.
        if (f >= 0 && !m_columns.value(c).check)
            find << TListPager::FindColumn{m_pager.fieldNames()[f], columnKind(c)};
    }
    // The pager also gets a test that looks at a row as the grid shows it, with the values from
    // the overlay.
    return m_pager.findRow(text, find, from, [&](int r) { return rowShows(r, columns, text); });
}

bool TListGridModel::streamRows(const std::function<bool(const QVector<QVariant> &)> &row, DbError *error) const
{
    return m_pager.streamRows(
        [&](int i, Row &r) {
        // Values set in the grid are laid over the row before it is passed on, so an export
        // carries the ticks the user sees. Without a key field this relies on i being the row
        // number in the grid.
        if (!m_overlay.isEmpty()) {
            const auto it = m_overlay.constFind(overlayKey(i, r));
            if (it != m_overlay.constEnd())
                for (auto v = it->begin(); v != it->end(); ++v)
                    r[v.key()] = v.value();
        }
        return row(r);
        },
        error);
}

// A table has no rows below a cell, hence 0 for a valid parent. The count held may still change
// later through takeCount().
int TListGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_pager.count(); }

int TListGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

int TListGridModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_colField.size() ? m_colField[column] : -1;
}

QVariant TListGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const TGridKind kind = columnKind(index.column());
    // A box column gives no display text, only a check state; EditRole still hands out the plain
    // value.
    const bool box = m_columns[index.column()].check || kind == TGridKind::Bool;
    switch (role) {
    case Qt::DisplayRole:
        return box ? QVariant() : QVariant(GridCellText(kind, fieldValue(index.row(), fieldOfColumn(index.column()))));
    case Qt::EditRole:
        return fieldValue(index.row(), fieldOfColumn(index.column()));
    case Qt::CheckStateRole:
        if (box)
            return GridCellBool(fieldValue(index.row(), fieldOfColumn(index.column()))) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (isNumber(kind))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    default:
        return QVariant();
    }
}

bool TListGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only columns marked as check can be changed. A column that is a box merely because its kind
    // is Bool shows its state but refuses the change.
    if (!index.isValid() || role != Qt::CheckStateRole || !m_columns[index.column()].check)
        return false;
    const int f = fieldOfColumn(index.column());
    if (f < 0)
        return false;
    const bool on = value.toInt() == Qt::Checked;
    setFieldValue(index.row(), f, on);
    // Sent after the value is stored, so a slot that reads the row back finds the new state.
    emit checkToggled(index.row(), m_columns[index.column()].field, on);
    return true;
}

Qt::ItemFlags TListGridModel::flags(const QModelIndex &index) const
{
    // check boxes are turned over by the grid's click handler, not the delegate, so that a
    // click anywhere in the cell does it
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant TListGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < m_columns.size() ? m_columns[section].caption : QVariant();
}

void TListGridModel::sort(int column, Qt::SortOrder order)
{
    // Column -1, which a cleared sort indicator stands for, maps to no field and ends here with
    // the order unchanged.
    const int f = fieldOfColumn(column);
    if (f < 0 || !isOpen())
        return;
    countRows();   // the current record is found again by its position
    // The grid notes the key of the current record on this signal and looks it up again on
    // layoutChanged, so the reorder has to lie between the two. countRows() may insert or remove
    // rows and therefore has to be finished before.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    m_pager.sortBy(m_pager.fieldNames()[f], order == Qt::DescendingOrder);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- view

TListGrid::TListGrid(QWidget *parent) : QTableView(parent), m_model(new TListGridModel(this))
{
    // The model has to be set first: QTableView makes its selection model at this point, and the
    // connection to selectionModel() further down would otherwise have nothing to attach to.
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(true);
    horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 marks no column, so the list starts without a sort arrow.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    verticalHeader()->setVisible(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(m_model, &TListGridModel::checkToggled, this, &TListGrid::checkToggled);
    connect(m_model, &TListGridModel::rowsCounted, this, &TListGrid::rowsCounted);
    // Connected after setModel(), so the view and its headers have dealt with the reset before
    // applyColumns() sets widths and the current row.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TListGrid::applyColumns);
    // a sort keeps the current record current
    connect(m_model, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        const QString key = m_model->keyName();
        m_keptKey = key.isEmpty() ? QVariant() : currentValue(key);
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, [this] {
        // Without a key, or when the record is not found again, the row is -1 and the cursor goes
        // to the first row.
        const int row = m_keptKey.isValid() ? m_model->rowOfKey(m_keptKey) : -1;
        m_keptKey.clear();
        const int before = currentRowIndex();
        setCurrentRowIndex(row >= 0 ? row : 0);
        // another record under a row that did not move: the view says nothing of it
        if (row < 0 && currentRowIndex() == before && before >= 0)
            emit currentRowChanged(before);
    });
    // whatever moved it: a click, a drag, the keys, the wheel, the find or the program
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) { emit currentRowChanged(cur.isValid() ? cur.row() : -1); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &idx) {
        // m_pressRow is the row that was current before the mouse went down. A click that moves
        // the cursor is told by currentRowChanged alone; currentRowClicked means a click on the
        // row that was current already.
        if (idx.isValid() && idx.row() == m_pressRow)
            emit currentRowClicked(idx.row());
        if (idx.isValid() && m_model->columns().value(idx.column()).check) {
            const bool on = m_model->data(idx, Qt::CheckStateRole).toInt() == Qt::Checked;
            // The model stores the new state and sends checkToggled, which the grid passes on.
            m_model->setData(idx, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
    });
}

void TListGrid::setColumns(const QList<TGridColumn> &columns)
{
    // These columns do not come from a table description, so the link to an earlier one is cut.
    m_described = nullptr;
    m_model->setColumns(columns);
}

void TListGrid::setColumns(const TableDesc &table, const QList<TGridColumn> &columns)
{
    QList<TGridColumn> described = columns;
    for (TGridColumn &c : described) {
        // The identity column is taken as given and not looked up among the described ones.
        if (c.field.compare(table.identity(), Qt::CaseInsensitive) == 0)
            continue;
        const TableDesc::Column &d = table.require(c.field);
        // What the caller set stays. An empty caption, a width of 0 and the kind Auto count as not
        // given and are filled from the table; a column described without a caption shows its
        // name.
        if (c.caption.isEmpty())
            c.caption = d.caption.isEmpty() ? d.name : d.caption;
        if (c.width == 0)
            c.width = d.width;
        if (c.kind == TGridKind::Auto)
            c.kind = GridKindOf(d.type);
    }
    m_model->setColumns(described);
    // Only the address is kept, so the description has to live as long as the grid may use it.
    m_described = &table;
}

void TListGrid::applyColumns()
{
    const auto &cols = m_model->columns();
    for (int c = 0; c < cols.size(); ++c) {
        setColumnHidden(c, !cols[c].visible);
        // A width of 0 leaves the column as wide as the view has it.
        if (cols[c].width > 0)
            setColumnWidth(c, cols[c].width);
    }
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // the reset dropped the current row without a word; the first row's arrival is said by
    // the view, an empty list here
    if (m_model->rowCount() > 0)
        setCurrentRowIndex(0);
    else
        emit currentRowChanged(-1);
}

bool TListGrid::setQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    return m_model->load(db, sql, values);
}

bool TListGrid::setQuery(const QSqlDatabase &db, const QString &sql, const QVariantMap &values)
{
    return m_model->loadNamed(db, sql, values);
}

bool TListGrid::setQuery(const QSqlDatabase &db, const TGridQuery &query, TListPager::Count when)
{
    const bool ok = m_model->load(db, query, when);
    countLater();
    return ok;
}

// The rows painted first, then the count in the background, unless another list comes
// before it.
void TListGrid::countLater()
{
    if (m_model->counted())
        return;
    // repaint() draws at once, where update() would wait for the event loop, so the rows are on
    // screen before any counting starts.
    if (isVisible())
        viewport()->repaint();
    // The serial is taken now and compared when the timer fires. If this list is number 5 and
    // another load makes it 6 in between, the call sees 6 and leaves the counting to the newer
    // list.
    const quint64 serial = m_model->loadSerial();
    QTimer::singleShot(0, this, [this, serial] {
        if (m_model->loadSerial() == serial)
            m_model->countInBackground();
    });
}

bool TListGrid::refresh()
{
    // Key and value are read before the reload, because the reset puts the cursor on the first
    // row.
    const QString key = m_model->keyName();
    const QVariant current = key.isEmpty() ? QVariant() : currentValue(key);
    const bool ok = m_model->reload();
    if (ok && current.isValid())
        locate(key, current);
    // locate() may have counted the rows already, and then there is nothing left to do here.
    countLater();
    return ok;
}

void TListGrid::clear() { m_model->clearRows(); }

QVariant TListGrid::value(int row, const QString &field) const
{
    return m_model->fieldValue(row, m_model->fieldIndex(field));
}

int TListGrid::currentRowIndex() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

QVariant TListGrid::currentValue(const QString &field) const
{
    const int r = currentRowIndex();
    return r < 0 ? QVariant() : value(r, field);
}

void TListGrid::setCurrentRowIndex(int row)
{
    // A row outside the list is ignored, so callers may pass 0 for an empty list or a failed
    // lookup's -1.
    if (row < 0 || row >= m_model->rowCount())
        return;
    int col = 0;
    // The cursor goes to the first column that is not hidden: with columns 0 and 1 hidden, to
    // column 2. The loop stops at the last column even if that is hidden too. Callers that care
    // about the column set it again afterwards.
    while (col < m_model->columnCount() - 1 && isColumnHidden(col))
        ++col;
    const QModelIndex idx = m_model->index(row, col);
    setCurrentIndex(idx);
    scrollTo(idx);
}

bool TListGrid::locate(const QString &field, const QVariant &value, LocateOptions options)
{
    // The lookup by key needs the whole key, so a search for its beginning takes the general way
    // even on the key field.
    const bool byKey = field.compare(m_model->keyName(), Qt::CaseInsensitive) == 0 && !(options & PartialKey);
    // Answering here spares the count when the cursor already stands on the record.
    if (byKey && currentRowIndex() >= 0 && currentValue(field) == value)
        return true;   // there already
    m_model->countRows();   // a row past the first block needs the list's length
    const int row = byKey ? m_model->rowOfKey(value)
                          : m_model->locateRow(field, value, options & CaseInsensitive, options & PartialKey);
    if (row < 0)
        return false;
    setCurrentRowIndex(row);
    return true;
}

QList<int> TListGrid::visibleColumns() const
{
    QList<int> cols;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (!isColumnHidden(c))
            cols << c;
    return cols;
}

QString TListGrid::columnCaption(int column) const { return m_model->columns().value(column).caption; }

QString TListGrid::columnField(int column) const { return m_model->columns().value(column).field; }

bool TListGrid::findNext(const QString &text, int column)
{
    // A column of -1 means every visible column.
    const QList<int> cols = column >= 0 ? QList<int>{column} : visibleColumns();
    m_model->countRows();
    const int r = m_model->findRow(text, cols, currentRowIndex());
    if (r < 0)
        return false;
    int c = cols.value(0);
    // The row is known but not the column, so the row is tested again to learn which cell matched.
    // If none reports a match, c remains the first column searched.
    m_model->rowShows(r, cols, text, &c);
    setCurrentRowIndex(r);
    // setCurrentRowIndex() has put the cursor on the first visible column; this moves it to the
    // cell that matched.
    setCurrentIndex(m_model->index(r, c));
    return true;
}

void TListGrid::keyboardSearch(const QString &search)
{
    if (search.isEmpty() || !m_model->isOpen())
        return;
    // keys typed in quick succession make one text, as Qt's own search does
    if (!m_typedAt.isValid() || m_typedAt.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    // "a" followed quickly by "b" looks for "ab"; after a pause longer than the input interval it
    // looks for "b" alone.
    m_typed += search;
    m_typedAt.start();
    const int column = currentIndex().isValid() ? currentIndex().column() : visibleColumns().value(0, 0);
    const QString field = columnField(column);
    if (field.isEmpty())
        return;
    const int keep = column;
    // locate() moves the cursor to the first visible column. Putting it back keeps the next key
    // searching the same column.
    if (locate(field, m_typed, CaseInsensitive | PartialKey))
        setCurrentIndex(m_model->index(currentRowIndex(), keep));
}

void TListGrid::showFindDialog()
{
    // The dialog is made once and reused. Its column list is read anew each time, as columns may
    // have been changed or hidden since.
    if (!m_find)
        m_find = new TListGridFind(this);
    else
        m_find->reloadColumns();
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
}

void TListGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Find)) {
        showFindDialog();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TListGrid::mousePressEvent(QMouseEvent *event)
{
    // Noted before the base class handles the press, since that may already move the cursor to the
    // clicked row.
    m_pressRow = currentRowIndex();
    QTableView::mousePressEvent(event);
}

void TListGrid::wheelEvent(QWheelEvent *event)
{
    if (!m_wheelMovesRow) {
        QTableView::wheelEvent(event);
        return;
    }
    // Accepted even when no step results, so the movement does not go on to a parent that would
    // scroll.
    event->accept();
    // a notch is 120 eighths of a degree; touch pads send less, so keep the rest
    m_wheelRest += event->angleDelta().y();
    // Three events of 50 add up to 150: one step, with 30 kept for the next event. Division rounds
    // toward zero, so -150 gives -1 and keeps -30.
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps == 0 || m_model->rowCount() == 0)
        return;
    // Turning the wheel up gives positive steps and a smaller row number. The clamp holds the
    // result inside the list and also lifts the -1 of a missing current row to 0.
    setCurrentRowIndex(std::clamp(currentRowIndex() - steps, 0, m_model->rowCount() - 1));
}

// ---- find dialog

void TListGridFind::reloadColumns()
{
    m_column->clear();
    // The item carries -1, which findNext() takes as all visible columns. Being the first item
    // added after clear(), it is also the one selected again.
    m_column->addItem(QStringLiteral("所有列"), -1);
    for (int c : m_grid->visibleColumns())
        m_column->addItem(m_grid->columnCaption(c), c);
}

TListGridFind::TListGridFind(TListGrid *grid) : QDialog(grid), m_grid(grid)
{
    setObjectName(QStringLiteral("TListGridFind"));
    setWindowTitle(QStringLiteral("查找"));
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("findText"));
    m_column = new QComboBox(this);
    m_column->setObjectName(QStringLiteral("findColumn"));
    // Needs m_grid and m_column, so it cannot run before the combo box exists.
    reloadColumns();
    auto *form = new QFormLayout;
    auto *l1 = new QLabel(QStringLiteral("查找内容(&N):"), this);
    l1->setBuddy(m_text);
    auto *l2 = new QLabel(QStringLiteral("查找列(&C):"), this);
    l2->setBuddy(m_column);
    form->addRow(l1, m_text);
    form->addRow(l2, m_column);
    auto *next = new QPushButton(QStringLiteral("查找下一个(&F)"), this);
    next->setObjectName(QStringLiteral("findNext"));
    // Enter in the text field presses this button, so repeated Enter walks from match to match.
    next->setDefault(true);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("findClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(next);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, [this] {
        // findNext() starts from the grid's current row and moves it on a match, so the dialog
        // keeps no position of its own; the beep tells that nothing was found.
        if (!m_grid->findNext(m_text->text(), m_column->currentData().toInt()))
            QApplication::beep();
    });
    // Closing only hides the dialog, so the text typed is still there when showFindDialog() shows
    // it again.
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}
