#pragma once
#include <QWidget>
#include <functional>

class CommandBar;
class DataGrid;
class RecordSet;

// The operation editor's list of the current operation's sub-items with "新增业务子项",
// "修改" (also a double-click on the list), "删除" and "刷新". The sub-item window opens over
// the same set. No log lines and no rights of its own: the hosting editor's apply.
class SubItemTab : public QWidget
{
    Q_OBJECT
public:
    SubItemTab(RecordSet *subItems, QWidget *parent);

    RecordSet *subItems() const { return m_subItems; }
    CommandBar *commands() const { return m_bar; }
    DataGrid *grid() const { return m_grid; }

    // Shows the sub-item window for the sub-item the tab has just appended or put into edit;
    // by default the modal TfrmOperateNewChild. Replaceable (tests); empty = the default.
    using WindowOpener = std::function<void(QWidget *parent, RecordSet *subItems)>;
    static void setWindowOpener(WindowOpener opener);

    void addSubItem();    // "新增业务子项"
    void modifySubItem(); // "修改"
    void deleteSubItem(); // "删除"
    void refresh();       // "刷新"

private:
    void start(bool modify);
    bool operationStored() const;

    RecordSet *m_subItems;
    CommandBar *m_bar;
    DataGrid *m_grid;
};
