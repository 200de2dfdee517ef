/*
 * Hosted editor of the tblOperaters salespeople, with a photo box, a tab with the salesperson's
 * tblOperates2 operations and a tab with employment data. Two RecordForms, the main inputs and the
 * employment inputs, sit over the same salesperson set. A pending change is settled through
 * settlePending before a new row is added or the navigator moves, and through closeEditor on "关闭".
 * Both validate with SalespersonService::firstFailure and store through store(), which first
 * points the file area at the typed code. After each move, afterMove reloads the current
 * salesperson's operations. Several set signals keep the photo in step with the row.
 */
#include "OperaterEditor.h"
#include "OperateNew2.h"
#include "OperaterList.h"
#include "PhotoBox.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "contacts/ContactCommands.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/FormGrid.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"
#include "grid/DataGrid.h"
#include "maintenance/FileArea.h"
#include "operations/OperationRules.h"
#include "report/ReportJob.h"
#include "reports/ReportData.h"
#include "salespeople/SalespersonService.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Right code for inserting, deleting and exporting operations in this editor.
const QString kCode = QStringLiteral("303");
const QString kLog = QStringLiteral("客户业务管理-业务员资料");
const QString kOperaterId = QStringLiteral("OperaterID");
// Compared without regard to case when a changed column is matched against it.
const QString kPhoto = QStringLiteral("Photo");

using Kind = FormInput::Kind;

} // namespace

TfrmOperaterNew::TfrmOperaterNew(QWidget *parent) : HostedWindow(parent)
{
    setObjectName(QStringLiteral("frmOperaterNew"));
    setWindowTitle(QStringLiteral("业务员资料"));
    DataModule &dm = DataModule::instance();
    m_salespeople = dm.set(QStringLiteral("tblOperaters"));
    m_operations = dm.set(QStringLiteral("tblOperates2"));

    auto *outer = new QVBoxLayout(contentPanel());
    outer->setContentsMargins(0, 0, 0, 0);
    auto *banner = windowBanner(QStringLiteral("业务员资料"), contentPanel());
    outer->addWidget(banner);

    m_bar = new CommandBar(contentPanel());
    m_bar->setRecordSet(m_salespeople);
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), kCode, RightFlag::Insert,
                kLog + QStringLiteral("-新增"), [](const CommandContext &c) { return !c.inserting; },
                [this] { insertSalesperson(); }});
    // "保存" writes its own log line: the close question's save path writes none.
    m_bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), {}, RightFlag::None, {},
                [](const CommandContext &c) { return c.editing; }, [this] { saveSalesperson(); }});
    m_bar->add({QStringLiteral("删除"), {}, kCode, RightFlag::Delete, kLog + QStringLiteral("-删除"), {},
                [this] { deleteSalesperson(); }});
    m_bar->add({QStringLiteral("打印"), {}, {}, RightFlag::None, kLog + QStringLiteral("-打印"), {},
                [this] { printSalesperson(); }});
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { closeEditor(); }});
    m_bar->addStretch();
    m_nav = new RecordNavigator(contentPanel());
    m_nav->setRecordSet(m_salespeople);
    // The navigator gets settlePending as its before-move hook, so moving away from a pending
    // change asks the close question first.
    m_nav->setBeforeMove([this] { return settlePending(); });
    QVBoxLayout *pageLayout = editorFrame(outer, m_bar, m_nav);
    QWidget *page = pageLayout->parentWidget();

    // Declared in Enter order.
    auto *upper = new QHBoxLayout;
    auto *inputs = new QWidget(page);
    FormGrid grid(inputs);
    m_form = new RecordForm(m_salespeople, inputs);
    // Adds one input and places its label and widget in the grid; wide places it across the grid.
    // When an action is given, a helper button beside the input calls it with the input's shown
    // text at click time, so an address that is typed but not yet stored is used.
    const auto add = [&](const QString &column, const QString &label, const InputSpec &inputSpec, bool wide = false,
                         void (*action)(const QString &) = nullptr, const QString &buttonText = {}) {
        FormInput *in = m_form->add(column, label, inputSpec);
        QWidget *w = in->widget();
        if (action) {
            auto *b = new QPushButton(buttonText, inputs);
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, [in, action] { action(in->shownText()); });
            w = withHelper(w, b, inputs);
        }
        grid.place(m_form->label(column), w, wide);
    };
    // One text spec shared by every plain text input.
    const InputSpec text = InputSpec::of(Kind::Text);
    add(kOperaterId, QStringLiteral("业务员代码："), text);
    add(QStringLiteral("Name"), QStringLiteral("姓    名："), text);
    add(QStringLiteral("NickName"), QStringLiteral("称    呼："), text);
    add(QStringLiteral("Sex"), QStringLiteral("性    别："), InputSpec::pick({QStringLiteral("男"), QStringLiteral("女")}));
    add(QStringLiteral("DepartmentID"), QStringLiteral("部    门："),
        InputSpec::lookup(QStringLiteral("tblDepartment"), QStringLiteral("DepartmentID"),
                          QStringLiteral("DepartmentName")));
    add(QStringLiteral("Duty"), QStringLiteral("职    务："), text);
    add(QStringLiteral("Education"), QStringLiteral("学　　历："),
        InputSpec::pick({QStringLiteral("专科"), QStringLiteral("本科"), QStringLiteral("硕士"), QStringLiteral("中专"),
                         QStringLiteral("高中"), QStringLiteral("初中")}));
    add(QStringLiteral("Birth"), QStringLiteral("出生年月："), InputSpec::of(Kind::Date));
    add(QStringLiteral("ID"), QStringLiteral("身份证号："), text);
    add(QStringLiteral("Native"), QStringLiteral("籍　　贯："), text);
    add(QStringLiteral("CTelephone"), QStringLiteral("公司电话："), text);
    add(QStringLiteral("Fax"), QStringLiteral("传　　真："), text);
    add(QStringLiteral("HTelephone"), QStringLiteral("家庭电话："), text);
    add(QStringLiteral("Mobile"), QStringLiteral("移动电话："), text);
    add(QStringLiteral("Address"), QStringLiteral("住　　址："), text, true);
    add(QStringLiteral("Email"), QStringLiteral("Email邮箱："), text, false, &ContactCommands::sendMail,
        QStringLiteral("发送邮件"));
    add(QStringLiteral("HomePage"), QStringLiteral("主　　页："), text, false, &ContactCommands::openHomePage,
        QStringLiteral("打开..."));
    add(QStringLiteral("Memo"), QStringLiteral("备　　注："), text, true);
    upper->addWidget(inputs, 1);
    m_photo = new PhotoBox(page);
    auto *photoColumn = new QVBoxLayout;
    photoColumn->addWidget(m_photo);
    photoColumn->addStretch();
    upper->addLayout(photoColumn);
    pageLayout->addLayout(upper);

    m_tabs = new QTabWidget(page);

    // "业务资料": the salesperson's operations.
    auto *opPage = new QWidget(m_tabs);
    auto *opLayout = new QVBoxLayout(opPage);
    m_operationBar = new CommandBar(opPage);
    m_operationBar->setRecordSet(m_operations);
    m_operationBar->add({QStringLiteral("查看业务资料"), {}, {}, RightFlag::None, {},
                         [](const CommandContext &c) { return !c.empty; }, [this] { showOperation(); }});
    m_operationBar->addStretch();
    opLayout->addWidget(m_operationBar);
    auto *opGrid = new DataGrid(opPage);
    opGrid->setExportRight(kCode, kLog + QStringLiteral("-业务资料-导出"));
    opGrid->setRecordSet(m_operations, {{QStringLiteral("OperateID"), QStringLiteral("业务编码"), 100},
                                        {QStringLiteral("OperateTitle"), QStringLiteral("业务标题"), 150},
                                        {QStringLiteral("CustName"), QStringLiteral("相关客户"), 150},
                                        {QStringLiteral("CreateDate"), QStringLiteral("建档时间"), 90},
                                        {QStringLiteral("EndDate"), QStringLiteral("截止日期"), 90},
                                        {QStringLiteral("CompactAmount"), QStringLiteral("合同金额"), 90},
                                        {QStringLiteral("LinkmanName"), QStringLiteral("联系人"), 80},
                                        {QStringLiteral("OperaterName"), QStringLiteral("业务员"), 80}});
    // The operations grid opens sorted by operation code, ascending.
    opGrid->sortBy(QStringLiteral("OperateID"), Qt::AscendingOrder);
    opGrid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    opLayout->addWidget(opGrid, 1);
    m_tabs->addTab(opPage, QStringLiteral("业务资料"));

    // "业务员状态信息": employment data, in Enter order after the inputs above.
    auto *jobPage = new QWidget(m_tabs);
    auto *jobLayout = new QVBoxLayout(jobPage);
    auto *jobInputs = new QWidget(jobPage);
    FormGrid jobGrid(jobInputs);
    // A second form over the same salesperson set, so both forms show and edit the same row.
    m_jobForm = new RecordForm(m_salespeople, jobInputs);
    m_jobForm->add(QStringLiteral("InTime"), QStringLiteral("入职时间："), InputSpec::of(Kind::Date));
    m_jobForm->add(QStringLiteral("State"), QStringLiteral("在职状态："),
                   InputSpec::pick({QStringLiteral("在职"), QStringLiteral("离职")}));
    m_jobForm->add(QStringLiteral("OutTime"), QStringLiteral("离职时间："), InputSpec::of(Kind::Date));
    m_jobForm->add(QStringLiteral("OutReason"), QStringLiteral("离职原因："), text);
    // Placement order differs from add order: State goes last, after the wide OutReason.
    for (const char *column : {"InTime", "OutTime", "OutReason", "State"}) {
        const QString c = QString::fromLatin1(column);
        jobGrid.place(m_jobForm->label(c), m_jobForm->input(c)->widget(), c == QLatin1String("OutReason"));
    }
    jobLayout->addWidget(jobInputs);
    auto *jobButtons = new QHBoxLayout;
    auto *jobEdit = new QPushButton(QStringLiteral("修改"), jobPage);
    auto *jobSave = new QPushButton(QStringLiteral("保存"), jobPage);
    jobEdit->setAutoDefault(false);
    jobSave->setAutoDefault(false);
    jobButtons->addStretch();
    jobButtons->addWidget(jobEdit);
    jobButtons->addWidget(jobSave);
    jobLayout->addLayout(jobButtons);
    jobLayout->addStretch();
    m_tabs->addTab(jobPage, QStringLiteral("业务员状态信息"));
    pageLayout->addWidget(m_tabs, 1);
    // Enter order continues across the forms: the main form ends on the employment tab's first
    // input, and the employment form ends on its "保存" button.
    m_form->setLastTarget(m_jobForm->input(QStringLiteral("InTime"))->focusTarget());
    m_jobForm->setLastTarget(jobSave);
    // Enter in the remark continues on the employment tab, which must be on top to take the focus.
    m_form->input(QStringLiteral("Memo"))->focusTarget()->installEventFilter(this);

    connect(jobEdit, &QPushButton::clicked, this, &TfrmOperaterNew::editEmployment);
    connect(jobSave, &QPushButton::clicked, this, &TfrmOperaterNew::saveEmployment);
    connect(opGrid, &DataGrid::activated, this, [this] { m_operationBar->run(QStringLiteral("查看业务资料")); });
    connect(m_nav, &RecordNavigator::moved, this, &TfrmOperaterNew::afterMove);
    connect(m_photo, &PhotoBox::chosen, this, &TfrmOperaterNew::photoChosen);

    // The picture follows the row on screen, also when a change is dropped.
    const auto follow = [this] { showPhoto(); };
    connect(m_salespeople, &RecordSet::currentRowChanged, this, follow);
    connect(m_salespeople, &RecordSet::stateChanged, this, follow);
    connect(m_salespeople, &RecordSet::reloaded, this, follow);
    connect(m_salespeople, &QAbstractItemModel::modelReset, this, follow);
    connect(m_salespeople, &RecordSet::valueChanged, this, [this](int column) {
        if (m_salespeople->fieldName(column).compare(kPhoto, Qt::CaseInsensitive) == 0)
            showPhoto();
    });
    showPhoto();
}

bool TfrmOperaterNew::eventFilter(QObject *watched, QEvent *event)
{
    // The event is not consumed. The employment tab is raised first, so the form's own Enter
    // handling can then move the focus onto it.
    if (event->type() == QEvent::KeyPress && watched == m_form->input(QStringLiteral("Memo"))->focusTarget()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            m_tabs->setCurrentIndex(1);
    }
    return HostedWindow::eventFilter(watched, event);
}

// The shown text, so an unsaved, just-typed code is used.
QString TfrmOperaterNew::typedCode() const { return m_form->input(kOperaterId)->shownText(); }

void TfrmOperaterNew::showPhoto()
{
    // With no current row, or an empty Photo value, the picture is cleared.
    const QString path = m_salespeople->currentRow() >= 0 ? m_salespeople->value(kPhoto).toString() : QString();
    if (path.isEmpty()) {
        m_photo->clearPicture();
        return;
    }
    // The file is loaded only when it differs from the one shown, since several signals fire for
    // one row change.
    if (path != m_photo->shownFile())
        m_photo->showFile(path);
}

void TfrmOperaterNew::photoChosen(const QString &path)
{
    // On an empty set, choosing a photo appends a new salesperson; a browsed row is put into edit.
    // The path then stays pending until it is saved.
    CommandRunner::guarded(this, [&] {
        if (m_salespeople->currentRow() < 0)
            m_salespeople->append();
        else if (!m_salespeople->isEditing())
            m_salespeople->edit();
        m_salespeople->setValue(kPhoto, path);
    });
}

void TfrmOperaterNew::begin()
{
    showPhoto();
    m_form->focus(kOperaterId);
}

bool TfrmOperaterNew::check()
{
    // The checks read the inputs' shown texts. The first failing check supplies both the warning
    // and the column that takes the focus.
    const SalespersonService::Check *failed =
        SalespersonService::firstFailure([this](const QString &column) { return m_form->input(column)->shownText(); });
    if (!failed)
        return true;
    Prompter::warn(this, failed->message);
    m_form->focus(failed->column);
    return false;
}

void TfrmOperaterNew::store()
{
    // The file area is pointed at the typed code even when nothing is being edited; only an edit
    // is stored.
    FileArea::instance().pointAtSalesperson(typedCode());
    if (m_salespeople->isEditing())
        m_form->store(false);
}

bool TfrmOperaterNew::settlePending()
{
    // With nothing pending, a bare edit state is cancelled, and the move or insert goes ahead.
    if (!m_form->isPending()) {
        if (m_salespeople->isEditing())
            m_salespeople->cancel();
        return true;
    }
    // "No" drops the change and lets the move or insert go ahead. "Yes" allows it only when the
    // checks pass and the store raises no error.
    if (!Prompter::yesNo(this, SalespersonService::closeQuestion())) {
        m_salespeople->cancel();
        return true;
    }
    return check() && CommandRunner::guarded(this, [this] { store(); });
}

void TfrmOperaterNew::insertSalesperson()
{
    if (!settlePending())
        return;
    // Closes the previous salesperson's operations, so they no longer show under the new row.
    m_operations->close();
    m_salespeople->append();
    m_photo->clearPicture();
    m_form->focus(kOperaterId);
}

bool TfrmOperaterNew::saveSalesperson()
{
    bool ok = false;
    // run writes the "-保存" log line. ok stays false when a check fails or the body is stopped by
    // an error.
    CommandRunner::run(this, kLog + QStringLiteral("-保存"), [&] {
        if (!check())
            return;
        store();
        ok = true;
    });
    return ok;
}

void TfrmOperaterNew::deleteSalesperson() { SalespersonCommands::deleteCurrent(this, m_salespeople); }

void TfrmOperaterNew::printSalesperson()
{
    if (const PrintEntry *entry = PrintCatalogue::find(QStringLiteral("OperaterDetail")))
        ReportJob::preview(this, *entry, ReportData::fromModel(*m_salespeople));
}

bool TfrmOperaterNew::closeEditor()
{
    // Unlike settlePending, this asks whenever the set is editing, even with no visible change.
    // Refusing either the checks or the store keeps the editor open.
    if (m_salespeople->isEditing()) {
        if (!Prompter::yesNo(this, SalespersonService::closeQuestion())) {
            m_salespeople->cancel();
        } else {
            if (!check())
                return false;
            if (!CommandRunner::guarded(this, [this] { store(); }))
                return false;
        }
    }
    // The list view is asked for only after the row is settled.
    emit listRequested();
    return true;
}

void TfrmOperaterNew::showOperation()
{
    // Nothing happens without a current operation.
    if (m_operations->currentRow() < 0)
        return;
    const bool ready = CommandRunner::guarded(this, [this] {
        // The operation editor is prepared, and the shared customer set is moved to the
        // operation's customer, before the view is built. If either step fails, no view opens.
        OperationRules::prepareEditor(true);
        const QString custId = m_operations->value(QStringLiteral("CustID")).toString();
        DataModule::instance().set(QStringLiteral("tblCustomers2"))->locate(QStringLiteral("CustId"), custId);
    });
    if (!ready)
        return;
    TfrmOperateNew2 view(this);
    view.exec();
}

void TfrmOperaterNew::editEmployment()
{
    // Only a browsed current row is put into edit; an empty set or a row already being edited is
    // left alone.
    if (m_salespeople->currentRow() >= 0 && !m_salespeople->isEditing())
        CommandRunner::guarded(this, [this] { m_salespeople->edit(); });
}

void TfrmOperaterNew::saveEmployment()
{
    CommandRunner::guarded(this, [this] {
        // The file area is pointed at the typed code even when not editing. When editing, FilePath
        // is set to the salesperson's folder, or to null for an empty code, and the employment
        // form then stores it.
        const QString code = typedCode();
        FileArea::instance().pointAtSalesperson(code);
        if (!m_salespeople->isEditing())
            return;
        m_salespeople->setValue(QStringLiteral("FilePath"),
                                code.isEmpty() ? QVariant() : QVariant(FileArea::salespersonFolder(code)));
        m_jobForm->store(false);
    });
}

void TfrmOperaterNew::afterMove()
{
    CommandRunner::guarded(this, [this] {
        // The operations of the newly current salesperson are shown under a guard. The photo is
        // refreshed outside it, so it follows the row even if that step fails.
        FileArea::instance().pointAtOperaters();
        SalespersonCommands::showOperationsOfCurrent(m_salespeople);
    });
    showPhoto();
}
