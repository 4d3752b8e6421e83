#include "app/helpers/tlistgrid.h"
#include "core/numbertext.h"
#include "core/appconst.h"
#include "core/dbaccess.h"
#include "core/sqldialect.h"
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {
// typed search texts lose their NUL characters here, the same on both engines
QVariant bindable(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? QVariant(DbAccess::clean(v.toString())) : v;
}

TGridKind kindOfType(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return TGridKind::Integer;
    case QMetaType::Double: case QMetaType::Float:
        return TGridKind::Number;
    case QMetaType::Bool:
        return TGridKind::Bool;
    case QMetaType::QDate:
        return TGridKind::Date;
    case QMetaType::QDateTime:
        return TGridKind::DateTime;
    default:
        return TGridKind::Text;
    }
}

bool isNumber(TGridKind k) { return k == TGridKind::Integer || k == TGridKind::Number; }
}

bool GridCellBool(const QVariant &v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        // text storage: "1", "true", "t" (PostgreSQL's spelling) and the like
        const QString s = v.toString().trimmed().toLower();
        return !s.isEmpty() && s != QLatin1String("0") && s != QLatin1String("false") && s != QLatin1String("f");
    }
    return v.toBool();
}

QString GridCellText(TGridKind kind, const QVariant &v)
{
    if (v.isNull())
        return QString();
    switch (kind) {
    case TGridKind::Integer:
        return QString::number(v.toLongLong());
    case TGridKind::Number:
        return NumberText(v.toDouble());
    case TGridKind::Date: {
        const QDate d = SqlDialect::dateFromDb(v);
        return d.isValid() ? d.toString(AppConst::DateFormat) : v.toString();
    }
    case TGridKind::DateTime: {
        const QDateTime dt = SqlDialect::dateTimeFromDb(v);
        if (!dt.isValid())
            return v.toString();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(AppConst::DateFormat);
        return dt.toString(AppConst::DateTimeFormat);
    }
    case TGridKind::Bool:
        return GridCellBool(v) ? QStringLiteral("True") : QStringLiteral("False");
    case TGridKind::Auto:
        return GridCellText(kindOfType(v.metaType()), v);
    case TGridKind::Text:
        break;
    }
    return v.toString();
}

// ---- model

void TListGridModel::setColumns(const QList<TGridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    m_colField.clear();
    for (const TGridColumn &c : m_columns)
        m_colField << m_fieldNames.indexOf(c.field.toLower());
    endResetModel();
}

bool TListGridModel::load(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    return run(db, [&](QSqlQuery &q) {
        q.prepare(sql);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, bindable(values.at(i)));
    });
}

bool TListGridModel::loadNamed(const QSqlDatabase &db, const QString &sql, const QVariantMap &values)
{
    return run(db, [&](QSqlQuery &q) {
        q.prepare(sql);
        for (auto it = values.begin(); it != values.end(); ++it)
            q.bindValue(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(),
                        bindable(it.value()));
    });
}

bool TListGridModel::run(const QSqlDatabase &db, const std::function<void(QSqlQuery &)> &prepare)
{
    beginResetModel();
    m_rows.clear();
    m_open = false;
    m_error = DbError();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!DbAccess::read(db, q, prepare, &m_error)) {
        m_fieldNames.clear();
        m_fieldTypes.clear();
        m_fieldKinds.clear();
        m_colField.fill(-1);
        endResetModel();
        return false;
    }
    const QSqlRecord rec = q.record();
    m_fieldNames.clear();
    m_fieldTypes.clear();
    for (int i = 0; i < rec.count(); ++i) {
        m_fieldNames << rec.fieldName(i).toLower();
        m_fieldTypes << rec.field(i).metaType();
    }
    const int n = rec.count();
    while (q.next()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i)
            row[i] = q.value(i);
        m_rows.append(std::move(row));
    }
    // expressions without a declared type: take the type of the first value
    for (int i = 0; i < n; ++i) {
        if (m_fieldTypes[i].isValid() && m_fieldTypes[i].id() != QMetaType::UnknownType)
            continue;
        for (const auto &r : std::as_const(m_rows))
            if (!r[i].isNull()) {
                m_fieldTypes[i] = r[i].metaType();
                break;
            }
    }
    // SQLite reports columns of undeclared or unusual types (NUMERIC, BIGINT) as text; its
    // values carry their real storage class, so a column whose values are all numbers is one
    for (int i = 0; i < n; ++i) {
        if (m_fieldTypes[i].id() != QMetaType::QString)
            continue;
        int numeric = 0;
        bool anyDouble = false, other = false;
        for (const auto &r : std::as_const(m_rows)) {
            const int id = r[i].metaType().id();
            if (r[i].isNull())
                continue;
            if (id == QMetaType::LongLong || id == QMetaType::Int)
                ++numeric;
            else if (id == QMetaType::Double)
                ++numeric, anyDouble = true;
            else {
                other = true;
                break;
            }
        }
        if (!other && numeric > 0)
            m_fieldTypes[i] = QMetaType(anyDouble ? QMetaType::Double : QMetaType::LongLong);
    }
    m_fieldKinds.clear();
    for (const QMetaType &t : std::as_const(m_fieldTypes))
        m_fieldKinds << kindOfType(t);
    if (m_columns.isEmpty())
        for (int i = 0; i < n; ++i)
            m_columns << TGridColumn{rec.fieldName(i), rec.fieldName(i)};
    m_colField.clear();
    for (const TGridColumn &c : std::as_const(m_columns))
        m_colField << m_fieldNames.indexOf(c.field.toLower());
    m_open = true;
    endResetModel();
    return true;
}

void TListGridModel::clearRows()
{
    beginResetModel();
    m_rows.clear();
    m_open = false;
    endResetModel();
}

int TListGridModel::fieldIndex(const QString &field) const { return m_fieldNames.indexOf(field.toLower()); }

QMetaType TListGridModel::fieldType(int fieldIdx) const
{
    return fieldIdx >= 0 && fieldIdx < m_fieldTypes.size() ? m_fieldTypes[fieldIdx] : QMetaType();
}

QVariant TListGridModel::fieldValue(int row, int fieldIdx) const
{
    if (row < 0 || row >= m_rows.size() || fieldIdx < 0 || fieldIdx >= m_fieldNames.size())
        return QVariant();
    return m_rows[row][fieldIdx];
}

void TListGridModel::setFieldValue(int row, int fieldIdx, const QVariant &value)
{
    if (row < 0 || row >= m_rows.size() || fieldIdx < 0 || fieldIdx >= m_fieldNames.size())
        return;
    m_rows[row][fieldIdx] = value;
    for (int c = 0; c < m_colField.size(); ++c)
        if (m_colField[c] == fieldIdx)
            emit dataChanged(index(row, c), index(row, c));
}

TGridKind TListGridModel::columnKind(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return TGridKind::Text;
    if (m_columns[column].kind != TGridKind::Auto)
        return m_columns[column].kind;
    const int f = fieldOfColumn(column);
    return f >= 0 && f < m_fieldKinds.size() ? m_fieldKinds[f] : TGridKind::Text;
}

int TListGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int TListGridModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

int TListGridModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < m_colField.size() ? m_colField[column] : -1;
}

QVariant TListGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int f = fieldOfColumn(index.column());
    const QVariant v = fieldValue(index.row(), f);
    const TGridKind kind = columnKind(index.column());
    const bool box = m_columns[index.column()].check || kind == TGridKind::Bool;
    switch (role) {
    case Qt::DisplayRole:
        return box ? QVariant() : QVariant(GridCellText(kind, v));
    case Qt::EditRole:
        return v;
    case Qt::CheckStateRole:
        if (box)
            return GridCellBool(v) ? Qt::Checked : Qt::Unchecked;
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
    if (!index.isValid() || role != Qt::CheckStateRole || !m_columns[index.column()].check)
        return false;
    const int f = fieldOfColumn(index.column());
    if (f < 0)
        return false;
    const bool on = value.toInt() == Qt::Checked;
    setFieldValue(index.row(), f, on);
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
    const int f = fieldOfColumn(column);
    if (f < 0)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const TGridKind kind = columnKind(column);
    auto less = [&](const QVector<QVariant> &a, const QVector<QVariant> &b) {
        const QVariant &x = a[f];
        const QVariant &y = b[f];
        if (x.isNull() || y.isNull())
            return x.isNull() && !y.isNull();
        switch (kind) {
        case TGridKind::Integer: case TGridKind::Number:
            return x.toDouble() < y.toDouble();
        case TGridKind::Date: case TGridKind::DateTime:
            return SqlDialect::dateTimeFromDb(x) < SqlDialect::dateTimeFromDb(y);
        case TGridKind::Bool:
            return GridCellBool(x) < GridCellBool(y);
        default:
            return QString::compare(x.toString(), y.toString()) < 0;
        }
    };
    if (order == Qt::AscendingOrder)
        std::stable_sort(m_rows.begin(), m_rows.end(), less);
    else
        std::stable_sort(m_rows.begin(), m_rows.end(),
                         [&](const auto &a, const auto &b) { return less(b, a); });
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- view

TListGrid::TListGrid(QWidget *parent) : QTableView(parent), m_model(new TListGridModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    verticalHeader()->setVisible(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(m_model, &TListGridModel::checkToggled, this, &TListGrid::checkToggled);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TListGrid::applyColumns);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &cur) { emit currentRowChanged(cur.isValid() ? cur.row() : -1); });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &idx) {
        if (idx.isValid() && m_model->columns().value(idx.column()).check) {
            const bool on = m_model->data(idx, Qt::CheckStateRole).toInt() == Qt::Checked;
            m_model->setData(idx, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
    });
}

void TListGrid::setColumns(const QList<TGridColumn> &columns) { m_model->setColumns(columns); }

void TListGrid::applyColumns()
{
    const auto &cols = m_model->columns();
    for (int c = 0; c < cols.size(); ++c) {
        setColumnHidden(c, !cols[c].visible);
        if (cols[c].width > 0)
            setColumnWidth(c, cols[c].width);
    }
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    if (m_model->rowCount() > 0)
        setCurrentRowIndex(0);
}

bool TListGrid::setQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    m_db = db;
    m_sql = sql;
    m_values = values;
    m_useNamed = false;
    return m_model->load(db, sql, values);
}

bool TListGrid::setQuery(const QSqlDatabase &db, const QString &sql, const QVariantMap &values)
{
    m_db = db;
    m_sql = sql;
    m_named = values;
    m_useNamed = true;
    return m_model->loadNamed(db, sql, values);
}

bool TListGrid::refresh()
{
    if (m_sql.isEmpty())
        return false;
    const QVariant iid = currentValue(QStringLiteral("iid"));
    const bool ok = m_useNamed ? m_model->loadNamed(m_db, m_sql, m_named) : m_model->load(m_db, m_sql, m_values);
    if (ok && iid.isValid())
        locate(QStringLiteral("iid"), iid);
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
    if (row < 0 || row >= m_model->rowCount())
        return;
    int col = 0;
    while (col < m_model->columnCount() - 1 && isColumnHidden(col))
        ++col;
    const QModelIndex idx = m_model->index(row, col);
    setCurrentIndex(idx);
    scrollTo(idx);
}

bool TListGrid::locate(const QString &field, const QVariant &value, LocateOptions options)
{
    const int f = m_model->fieldIndex(field);
    if (f < 0)
        return false;
    const QString wanted = value.toString();
    const Qt::CaseSensitivity cs = options & CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QString have = m_model->fieldValue(r, f).toString();
        if (options & PartialKey ? have.startsWith(wanted, cs) : have.compare(wanted, cs) == 0) {
            setCurrentRowIndex(r);
            return true;
        }
    }
    return false;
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
    const int rows = m_model->rowCount();
    if (text.isEmpty() || rows == 0)
        return false;
    const QList<int> cols = column >= 0 ? QList<int>{column} : visibleColumns();
    const int start = currentRowIndex();
    for (int i = 1; i <= rows; ++i) {
        const int r = (start + i) % rows;
        for (int c : cols)
            if (m_model->data(m_model->index(r, c), Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive)) {
                setCurrentRowIndex(r);
                setCurrentIndex(m_model->index(r, c));
                return true;
            }
    }
    return false;
}

void TListGrid::showFindDialog()
{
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

void TListGrid::wheelEvent(QWheelEvent *event)
{
    if (!m_wheelMovesRow) {
        QTableView::wheelEvent(event);
        return;
    }
    event->accept();
    // a notch is 120 eighths of a degree; touch pads send less, so keep the rest
    m_wheelRest += event->angleDelta().y();
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps == 0 || m_model->rowCount() == 0)
        return;
    const int row = std::clamp(currentRowIndex() - steps, 0, m_model->rowCount() - 1);
    setCurrentRowIndex(row);
}

// ---- find dialog

void TListGridFind::reloadColumns()
{
    m_column->clear();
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
        if (!m_grid->findNext(m_text->text(), m_column->currentData().toInt()))
            QApplication::beep();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}
