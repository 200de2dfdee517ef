/*
 * Builds the hosted contact list over qryLinkmans1 and runs its commands. A command bar of
 * commands gated by right 302 sits above a grouped grid sorted by contact code. 新增 and 修改 put the
 * shared query into append or edit state and then emit editorRequested, so the host can swap in
 * the editor, which works on the same dataset. 刷新 and the 查询 dialog both rebuild that query's
 * statement. The Email export asks for a file through a chooser that can be replaced.
 */
#include "LinkmanList.h"
#include "ContactCommands.h"
#include "LinkmanQuery.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "contacts/ContactService.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "grid/DataGrid.h"
#include "grid/GridModel.h"
#include "report/ReportJob.h"
#include "reports/ReportData.h"
#include "session/Session.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

const QString kCode = QStringLiteral("302");
const QString kLog = QStringLiteral("客户业务管理-联系人资料");

// A function-local static holds the replaceable chooser; it starts empty, and chooseFile then
// falls back to a real dialog.
TfrmLinkman::SaveChooser &saveChooser()
{
    static TfrmLinkman::SaveChooser chooser;
    return chooser;
}

// Returns an empty string when the dialog is cancelled or selects nothing; the default suffix
// turns a typed name such as list into list.txt.
QString chooseFile(QWidget *parent, const QString &title, const QString &folder, const QString &name,
                   const QString &filter)
{
    if (saveChooser())
        return saveChooser()(parent, title, folder, name, filter);
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The grid header and the delegate both use this constant, and the delegate recognises the Main
// column by this caption.
const QString kMainCaption = QStringLiteral("是否主要联系人");

// The main-contact column as a tick box instead of a yes/no text.
class MainTickDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Acts only on cells under the 是否主要联系人 header that are not group rows. The text 是 becomes a
    // ticked box and any other text, such as 否, an empty box; the text is then cleared so only the
    // box is drawn.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QAbstractItemModel *model = index.model();
        if (!model || model->headerData(index.column(), Qt::Horizontal).toString() != kMainCaption
            || index.data(GridModel::GroupRole).toBool())
            return;
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = option->text == QStringLiteral("是") ? Qt::Checked : Qt::Unchecked;
        option->text.clear();
    }
};

} // namespace

// Passing an empty function brings back the real save dialog.
void TfrmLinkman::setSaveChooser(SaveChooser chooser) { saveChooser() = std::move(chooser); }

TfrmLinkman::TfrmLinkman(QWidget *parent) : HostedWindow(parent)
{
    setObjectName(QStringLiteral("frmLinkman"));
    setWindowTitle(QStringLiteral("联系人资料"));
    m_contacts = DataModule::instance().set(QStringLiteral("qryLinkmans1"));

    auto *layout = new QVBoxLayout(contentPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto *banner = windowBanner(QStringLiteral("联系人资料"), contentPanel());
    layout->addWidget(banner);

    m_bar = new CommandBar(contentPanel());
    m_bar->setRecordSet(m_contacts);
    // 修改 is enabled only while the list has rows.
    const auto notEmpty = [](const CommandContext &c) { return !c.empty; };
    m_bar->add({QStringLiteral("新增"), {}, kCode, RightFlag::Insert, kLog + QStringLiteral("-新增"), {},
                [this] { insertContact(); }});
    m_bar->add({QStringLiteral("修改"), {}, kCode, RightFlag::Modify, kLog + QStringLiteral("-修改"), notEmpty,
                [this] { modifyContact(); }});
    m_bar->add({QStringLiteral("删除"), {}, kCode, RightFlag::Delete, kLog + QStringLiteral("-删除"), {},
                [this] { deleteContact(); }});
    m_bar->add({QStringLiteral("刷新"), {}, {}, RightFlag::None, kLog + QStringLiteral("-刷新"), {},
                [this] { refreshList(); }});
    m_bar->add({QStringLiteral("查询"), {}, kCode, RightFlag::Query, kLog + QStringLiteral("-查询"), {},
                [this] { queryContacts(); }});
    m_bar->add({QStringLiteral("打印"), {}, kCode, RightFlag::Print, kLog + QStringLiteral("-打印"), {},
                [this] { printList(); }});
    m_bar->add({QStringLiteral("Email地址导出"), {}, {}, RightFlag::None, {}, {}, [this] { exportEmails(); }});
    m_bar->addStretch();
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { emit closeRequested(); }});
    layout->addWidget(m_bar);

    m_grid = new DataGrid(contentPanel());
    m_grid->setExportRight(kCode, kLog + QStringLiteral("-导出"));
    m_grid->setRecordSet(m_contacts, {{QStringLiteral("LinkmanID"), QStringLiteral("联系人代码"), 110},
                                      {QStringLiteral("Name"), QStringLiteral("姓名"), 100},
                                      {QStringLiteral("NickName"), QStringLiteral("称呼"), 80},
                                      {QStringLiteral("CustName"), QStringLiteral("客户名称"), 220},
                                      {QStringLiteral("Department"), QStringLiteral("部门"), 110},
                                      {QStringLiteral("Duty"), QStringLiteral("职务"), 100},
                                      {QStringLiteral("Main"), kMainCaption, 110}});
    // The delegate is set on the whole view, but it changes only the Main column.
    m_grid->view()->setItemDelegate(new MainTickDelegate(m_grid->view()));
    m_grid->setGroupingEnabled(true);
    m_grid->sortBy(QStringLiteral("LinkmanID"), Qt::AscendingOrder);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setAccessibleName(QStringLiteral("联系人列表"));
    layout->addWidget(m_grid, 1);

    // A double click is "修改" while that command is enabled.
    connect(m_grid, &DataGrid::activated, this, [this] { m_bar->run(QStringLiteral("修改")); });
    connect(m_grid, &DataGrid::currentRowClicked, this, [this] {
        CommandRunner::guarded(this, [this] { ContactCommands::pointFiles(m_contacts); });
    });
}

void TfrmLinkman::insertContact()
{
    // Opens tblCustomers2 first, the dataset the editor's customer drop-down reads, and only then
    // appends and asks for the editor.
    DataModule::instance().set(QStringLiteral("tblCustomers2"))->open();
    m_contacts->append();
    emit editorRequested(true);
}

void TfrmLinkman::modifyContact()
{
    // Nothing happens with no current row; otherwise the row is put into edit state before the
    // editor is requested.
    if (m_contacts->currentRow() < 0)
        return;
    m_contacts->edit();
    emit editorRequested(false);
    ContactCommands::pointFiles(m_contacts);
}

void TfrmLinkman::deleteContact()
{
    ContactCommands::deleteCurrent(this, m_contacts, ContactService::deleteQuestion());
}

void TfrmLinkman::refreshList()
{
    // Replaces the statement with the current user's list statement.
    ContactService::applyStatement(m_contacts, ContactService::listStatementForCurrentUser());
}

void TfrmLinkman::queryContacts()
{
    // The dialog rebuilds qryLinkmans1 itself, the same set this grid shows, so its result is not
    // needed here.
    TfrmLinkmanQuery1 dialog(this);
    dialog.exec();
}

void TfrmLinkman::printList()
{
    const PrintEntry *entry = PrintCatalogue::find(QStringLiteral("LinkmanList"));
    // Without a LinkmanList entry in the catalogue nothing happens.
    if (entry)
        ReportJob::preview(this, *entry, ReportData::fromModel(*m_contacts));
}

void TfrmLinkman::exportEmails()
{
    const QString folder = Session::appDir() + QStringLiteral("Email");
    // Creates the Email folder under the application directory, so the dialog can open in it.
    QDir().mkpath(folder);
    const QString path = chooseFile(this, QStringLiteral("Email地址导出"), folder, QStringLiteral("Email.txt"),
                                    QStringLiteral("文本文件(*.txt)"));
    // An empty path means the user cancelled, and nothing more is shown.
    if (path.isEmpty())
        return;
    QString error;
    // On failure the service's error text is shown and the completion message is skipped.
    if (!ContactService::exportEmails(m_contacts, path, &error)) {
        Prompter::error(this, error);
        return;
    }
    Prompter::info(this, ContactService::exportDoneMessage());
}
