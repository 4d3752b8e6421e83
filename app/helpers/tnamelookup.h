#pragma once
#include <QObject>
#include <QStringList>
#include <functional>

class QComboBox;
class QTimer;

// Keeps a name box's drop-down list to the names the typed text leads to, read as the text
// changes (at most `limit` of them), instead of every name of a table: the box becomes
// editable, its fixed items (such as "所有") stay first, and what the user typed stays.
class TNameLookup : public QObject
{
    Q_OBJECT
public:
    using Fetch = std::function<QStringList(const QString &typed, int limit)>;
    static constexpr int DefaultLimit = 50;

    TNameLookup(QComboBox *box, Fetch fetch, const QStringList &fixed = {}, int limit = DefaultLimit);

    // Reads the names for `typed` now (the box's first fill; typing does it by itself).
    void refill(const QString &typed);

private:
    QComboBox *m_box;
    Fetch m_fetch;
    QStringList m_fixed;
    int m_limit;
    QTimer *m_timer;
};
