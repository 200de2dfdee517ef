#pragma once
#include "RecordSetCells.h"
#include "Schema.h"

#include <QAbstractTableModel>
#include <QByteArrayView>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>

class LookupCache;

// A name shown beside a code: displayName is filled from sourceTable.nameColumn where
// sourceTable.codeColumn equals this set's keyColumn. keyColumn may itself be a lookup declared
// earlier (the salesperson of a contact record's customer). An unknown code gives an empty name.
struct LookupDef {
    QString displayName;
    QString sourceTable;
    QString keyColumn;
    QString codeColumn;
    QString nameColumn;
};

// Rows of one table, or of one statement, held in memory as a shared cursor: the current row,
// a pending edit and the filter stay as one user of the set left them for the next one.
//
// Writes go through parameterised INSERT/UPDATE/DELETE built from the table descriptor; a set
// made from a bare statement is read-only. Database errors throw DbError and leave the set as
// it was (a pending edit stays pending). An UPDATE or DELETE stores only while the row still
// holds every value this set read from it; a row another workstation changed or deleted in
// between throws RecordConflict instead of being overwritten. Moving to another row,
// reloading or changing the filter while editing first posts the change if something was
// modified, otherwise drops the edit.
//
// A table set whose statement gives more rows than the windowing threshold holds only windows
// of rows (read by keyset or offset in the set's order, made unique by the key columns, as
// they are needed) and takes its count from the engine; row numbers, navigation and editing
// work as for a set in memory. A stored row then moves to its place in the order.
class RecordSet : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };
    Q_ENUM(State)

    // false from the hook cancels the pending change instead of storing it.
    using BeforePost = std::function<bool(RecordSet &)>;

    // All rows of a table of the schema (unknown tables throw DbError).
    explicit RecordSet(const QString &table, QObject *parent = nullptr);
    // The rows of one read-only SELECT statement.
    static RecordSet *fromQuery(const QString &select, const QVariantMap &params = {}, QObject *parent = nullptr);
    ~RecordSet() override;

    QString tableName() const;          // empty for a statement set
    const TableDef *table() const { return m_table; }
    bool isReadOnly() const { return m_table == nullptr; }

    // Another statement for a table set (extra joined columns are read-only); writes still go to
    // the table. Empty select = back to all columns of the table. Takes effect on the next load.
    void setSelect(const QString &select, const QVariantMap &params = {});
    QString select() const { return m_select; }

    // For a statement set: the columns that tell its rows apart, so that a large one can be held
    // in windows like a table's. Made before the first load.
    void setKeyColumns(const QStringList &columns) { m_statementKey = columns; }

    // Declarations; made before the first load.
    void addLookup(const LookupDef &lookup);
    void addLookup(const QString &displayName, const QString &sourceTable, const QString &keyColumn,
                   const QString &codeColumn, const QString &nameColumn);
    // Type of a statement column the schema does not know (sums, aliases).
    void setColumnType(const QString &column, ColType type);
    void setBeforePost(BeforePost hook) { m_beforePost = std::move(hook); }

    // Loading. A set is inactive (no rows) until opened.
    bool isActive() const { return m_active; }
    void open();                         // loads when not active
    void refresh();                      // reloads with the same statement, filter and order, keeping the current row by key
    void close();                        // drops rows and any pending edit; the set becomes inactive
    // A WHERE condition over the set's columns; every user value goes in as a :param. Reloads.
    void setFilter(const QString &where, const QVariantMap &params = {});
    void clearFilter() { setFilter(QString()); }
    QString filter() const { return m_filter; }
    QVariantMap filterParams() const { return m_filterParams; }
    // ORDER BY clause without the keywords, e.g. "CustId" or "PlanDate DESC". Reloads when active.
    void setOrderBy(const QString &orderBy);
    QString orderBy() const { return m_orderBy; }
    // The order the set was designed with, whatever a view has ordered it by since.
    QString designOrder() const { return m_design.orderBy; }

    // The designed statement, filter and order, saved once and restored by resetToDesign().
    void saveDesign();
    void resetToDesign();                // back to the saved design, inactive

    // Columns: data columns in statement order, then the lookup columns. Names match without case.
    int fieldCount() const { return m_columns.size(); }
    int fieldIndex(const QString &name) const; // -1 when unknown
    QString fieldName(int column) const;
    QStringList fieldNames() const;
    ColType fieldType(int column) const;
    bool isLookupField(int column) const;

    // Windowed reading: sets over `threshold` rows keep up to `held` windows of `windowRows`
    // rows (a negative threshold: never). The defaults come from QXR_WINDOW_THRESHOLD /
    // QXR_WINDOW_ROWS when set.
    static void setWindowing(int threshold, int windowRows, int held = 24);
    static int windowThreshold();
    static int windowRows();
    bool isWindowed() const { return m_windowed; }
    // The ORDER BY of the rows as held, without the keywords: the set's order and the key.
    QString effectiveOrder() const;
    // Groups of the rows over these data columns in the set's order, which must begin with them
    // (ascending or descending as `descending` says): each distinct tuple with its row count.
    struct Group {
        QList<QVariant> values;
        int count = 0;
    };
    QList<Group> groupCounts(const QStringList &columns, const QList<bool> &descending) const;
    // Every stored row's values of these data columns, in the set's order: one statement for a
    // set in windows (a pending insert left out), else from memory. One list per column.
    QList<QList<QVariant>> columnValues(const QStringList &columns) const;
    // Every row as value() gives it, in the set's order, for work that needs them all (an
    // export): a set in windows reads them through one forward-only statement on the embedded
    // engine and in chunks by keyset on the server, never holding more than a chunk, and
    // touches none of its windows; a set in memory hands over its rows. The row being edited
    // gives its pending values and a row being inserted comes last, as in the set. `visit`
    // returning false stops the reading (streamRows then returns false). Throws DbError.
    class StreamRow
    {
    public:
        virtual ~StreamRow() = default;
        // The value of the i-th asked column, as value(row, column) gives it.
        virtual QVariant value(int i) const = 0;
        // The text of that cell as UTF-8 without making a QString, when the engine handed it over
        // as text that value() gives unchanged (a text column, a looked-up name); false for
        // anything else (NULL, a number, a day, a server row). Valid until the next row.
        virtual bool utf8(int i, QByteArrayView *text) const
        {
            Q_UNUSED(i);
            Q_UNUSED(text);
            return false;
        }
    };
    bool streamRows(const QList<int> &columns, const std::function<bool(const StreamRow &row)> &visit) const;
    // The name a lookup column shows for this code, and the data column holding its code.
    QVariant lookupFor(int column, const QVariant &code) const;
    int lookupKeyColumn(int column) const;

    // Rows.
    bool isEmpty() const { return m_rowCount == 0; }
    int recordCount() const { return m_rowCount; }
    QVariant value(int row, int column) const;      // the pending value on the row being edited
    QVariant value(int row, const QString &column) const;
    int find(const QString &column, const QVariant &value, int from = 0) const; // row or -1

    // The cursor. Navigation returns false when it could not move.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    bool first();
    bool prior();
    bool next();
    bool last();
    bool locate(const QString &column, const QVariant &value); // moves to the first match

    // The current record; while editing these are the pending values.
    QVariant value(const QString &column) const;
    void setValue(const QString &column, const QVariant &value); // starts an edit when browsing
    State state() const { return m_state; }
    bool isEditing() const { return m_state != State::Browse; }
    bool isModified() const { return m_modified; }
    void append();                       // a new pending row at the end, made current
    void edit();                         // the current row becomes a pending edit
    bool post();                         // stores the pending change; false when the hook cancelled it
    void cancel();                       // drops the pending change
    void remove();                       // deletes the current row (cancels a pending insert instead)

    // The key of a row as it was read, and the row of a key (-1 when not held).
    QList<QVariant> keyOf(int row) const;
    int rowOfKey(const QList<QVariant> &key) const;
    // Reads the row of this key again from the database. A row being edited keeps the values
    // the user changed and takes the stored ones for the rest (it stays pending); a row gone
    // from the database leaves the set, its pending edit dropped.
    void reread(const QList<QVariant> &key);

    // Master-detail: this set shows the rows whose detailColumn equals the master's current
    // masterColumn, reloading whenever the master's current row or its key changes. No master
    // row (or a master row not yet stored) gives no rows. append() presets detailColumn.
    void setMaster(RecordSet *master, const QString &masterColumn, const QString &detailColumn);
    RecordSet *master() const { return m_master; }
    QVariant masterValue() const;        // the key this detail currently follows

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void currentRowChanged(int current, int previous);
    void stateChanged(RecordSet::State state);
    void modifiedChanged(bool modified);
    void valueChanged(int column);       // a pending value of the current record changed
    void reloaded();
    void posted();
    void removed();

private:
    struct Column {
        QString name;
        ColType type = ColType::Text;
        bool typed = false;     // type known: convert values read from the engine
        bool writable = false;  // a column of the table
        int lookup = -1;        // index into m_lookups for lookup columns
    };
    struct Lookup {
        LookupDef def;
        int keyIndex = -1;
        mutable std::shared_ptr<const QHash<QString, QVariant>> map;
        mutable quint64 generation = 0;
        // Names by the address of a code's text (loaded rows share one text per code), so that
        // showing a list does not hash every code again. An entry holds its text, so the address
        // stays that text's while the entry lives.
        mutable std::unordered_map<const void *, std::pair<QString, QVariant>> byText;
        // In a set held in windows, a name from a large table is read with the window's rows
        // (this column of the window's cells), never as a map of the whole table.
        int windowColumn = -1;
    };
    struct Design {
        QString select;
        QVariantMap selectParams;
        QString filter;
        QVariantMap filterParams;
        QString orderBy;
    };

    RecordSet(const TableDef *table, QObject *parent);

    // RecordSetLoad.cpp
    QString statementText(QVariantMap *params) const;
    void load(bool keepPosition);
    void setColumnsFromTable();
    void rebuildColumns(const QStringList &names);
    ColType typeFor(const QString &name, bool *known) const;
    QString canonicalName(const QString &name) const;
    QVariant lookupValue(int row, const Lookup &lookup) const;
    const RecordSet *setWithColumns(const QStringList &names) const;

    // RecordSetWrite.cpp
    void writeInsert(QList<QVariant> &values);
    void writeUpdate(int row, const QList<QVariant> &values);
    void writeDelete(int row);
    QString keyWhere(const QList<QVariant> &key, QList<QVariant> &binds) const;
    QString unchangedWhere(int row, QList<QVariant> &binds) const;
    [[noreturn]] void throwConflict(int row) const;
    bool readStored(const QList<QVariant> &key, QList<QVariant> *raw, QList<QVariant> *held) const;
    void dropRow(int row);

    void checkBrowseMode();
    void setState(State state);
    void setModified(bool modified);
    void moveTo(int row, bool force);
    void masterMoved(bool force);
    void notifyDetails(bool force = false);
    QVariant stored(int row, int column) const { return m_windowed ? windowedCell(row, column) : m_cells.at(row, column); }
    void setStored(int row, int column, const QVariant &value);
    void appendStoredRow();
    void removeStoredRow(int row);

    // RecordSetWindows.cpp
    struct OrderTerm {
        QString expr;
        bool descending = false;
        int nulls = 0;     // 0: the engine's default place, 1: first, 2: last
        int column = -1;   // data column when the term is one
    };
    QString baseStatement(QVariantMap *params, const QString &what, const QStringList &extraWhere) const;
    void readRows(const QString &sql, const QVariantMap &params, qsizetype expected, QStringList *names,
                  RecordSetCells *cells, bool shareEarlier) const;
    bool startWindowed(int rows);
    void buildOrderTerms();
    QString orderClause(bool reversed) const;
    QString comparison(const QList<QVariant> &values, bool after, QVariantMap *params, const QString &prefix,
                       bool orEqual = false) const;
    QList<QVariant> termValuesOfKey(const QList<QVariant> &key, bool *found) const;
    QList<QVariant> termValuesOfRow(int row) const;
    int countRows() const;
    int positionOfKey(const QList<QVariant> &key) const;   // -1 when the set does not hold it
    int cachedRowOfKey(const QList<QVariant> &key) const;
    const RecordSetCells *window(int w) const;
    void joinLargeLookups();
    QVariant lookupOne(const Lookup &lookup, const QVariant &code) const;
    QVariant windowedCell(int row, int column) const;
    int findWindowed(int column, const QVariant &wanted, int from) const;
    void dropWindows();
    // The current row as the user sees it is read now: a later save compares against it.
    void holdCurrent() const
    {
        if (m_windowed && m_current >= 0 && m_current != m_extraRow)
            window(m_current / windowRows());
    }
    void relocate(const QList<QVariant> &key, int oldRow);
    void requireWritable() const;

    // RecordSetStream.cpp
    bool streamSqlite(const QList<int> &columns, const std::function<bool(const StreamRow &)> &visit, bool *done) const;
    bool streamChunks(const QList<int> &columns, const std::function<bool(const StreamRow &)> &visit) const;
    QString streamColumns(const QList<int> &wanted, QList<int> *position, int *terms) const;

    const TableDef *m_table = nullptr;
    QString m_select;
    QVariantMap m_selectParams;
    QString m_filter;
    QVariantMap m_filterParams;
    QString m_orderBy;
    Design m_design;
    QHash<QString, ColType> m_typeOverrides; // lower-case name -> type
    QHash<QString, QString> m_overrideNames; // lower-case name -> spelling

    QList<Column> m_columns;
    QHash<QString, int> m_index;             // lower-case name -> column
    int m_dataCount = 0;
    QList<Lookup> m_lookups;

    RecordSetCells m_cells;                  // m_dataCount columns
    int m_rowCount = 0;
    bool m_active = false;

    int m_current = -1;
    State m_state = State::Browse;
    bool m_modified = false;
    QList<QVariant> m_pending;
    BeforePost m_beforePost;

    QPointer<RecordSet> m_master;
    QString m_masterColumn;
    QString m_detailColumn;
    QVariant m_followed;                     // master key of the loaded rows
    QList<QPointer<RecordSet>> m_details;

    QStringList m_statementKey;
    const QStringList &keyColumns() const { return m_table ? m_table->key : m_statementKey; }
    bool m_windowed = false;
    QList<OrderTerm> m_terms;                // the order of a windowed set, key columns last
    bool m_keysetTerms = false;              // every term is a data column
    mutable std::map<int, RecordSetCells> m_windows;
    mutable QList<int> m_windowUse;          // least recently used first
    RecordSetCells m_extra;                  // a row being inserted into a windowed set
    int m_extraRow = -1;
};
