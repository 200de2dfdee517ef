#include "OperateNew2.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "contacts/ContactCommands.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/FormGrid.h"
#include "form/RecordForm.h"
#include "form/RecordNavigator.h"
#include "operations/OperateForm.h"
#include "operations/OperationRules.h"
#include "operations/SubItemTab.h"
#include "report/ReportJob.h"
#include "reports/ReportData.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kLog = QStringLiteral("客户业务管理-业务资料");

// The operation's customer, read only.
QWidget *customerPage(RecordSet *customer, QWidget *parent)
{
    using Kind = FormInput::Kind;
    auto *page = new QWidget(parent);
    FormGrid grid(page);
    auto *form = new RecordForm(customer, page);
    const auto show = [&](const char *column, const QString &label, bool wide = false,
                          void (*action)(const QString &) = nullptr, const QString &buttonText = {}) {
        FormInput *in = form->add(QString::fromLatin1(column), label, InputSpec::of(Kind::ReadOnly));
        QWidget *w = in->widget();
        if (action) {
            auto *b = new QPushButton(buttonText, page);
            b->setAutoDefault(false);
            QObject::connect(b, &QPushButton::clicked, page, [in, action] { action(in->shownText()); });
            w = withHelper(w, b, page);
        }
        grid.place(form->label(QString::fromLatin1(column)), w, wide);
    };
    show("CustId", QStringLiteral("客户简称："));
    show("CustName", QStringLiteral("客户名称："));
    show("CountryName", QStringLiteral("国　　家："));
    show("DistName", QStringLiteral("地　　区："));
    show("PostCode", QStringLiteral("邮政编码："));
    show("City", QStringLiteral("城　　市："));
    show("Telephone", QStringLiteral("联系电话："));
    show("Fax", QStringLiteral("传　　真："));
    show("Address", QStringLiteral("详细地址："), true);
    show("Email", QStringLiteral("Email邮箱："), false, &ContactCommands::sendMail, QStringLiteral("发送邮件"));
    show("Memo", QStringLiteral("备　　注："), true);
    show("CreateDate", QStringLiteral("建档日期："));
    show("LevelName", QStringLiteral("客户级别："));
    show("VocationName", QStringLiteral("行业类别："));
    show("HomePage", QStringLiteral("主　　页："), false, &ContactCommands::openHomePage, QStringLiteral("打开..."));
    show("OriginName", QStringLiteral("客户来源："));
    show("StateName", QStringLiteral("客户状态："));
    return page;
}

} // namespace

TfrmOperateNew2::TfrmOperateNew2(QWidget *parent)
    : ClosingDialog(parent), m_ops(DataModule::instance().set(QStringLiteral("tblOperates2")))
{
    setObjectName(QStringLiteral("frmOperateNew2"));
    setWindowTitle(QStringLiteral("业务资料"));
    auto *outer = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    m_bar = new CommandBar(this);
    m_bar->setRecordSet(m_ops);
    const QString code = QStringLiteral("301");
    m_bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), code, RightFlag::Insert,
                kLog + QStringLiteral("-新增"), [](const CommandContext &c) { return !c.inserting; },
                [this] { insertOperation(); }});
    // "保存" writes its own log line: the close question's save path writes none.
    m_bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), {}, RightFlag::None, {},
                [](const CommandContext &c) { return c.editing; }, [this] { saveOperation(); }});
    m_bar->add({QStringLiteral("打印"), {}, QStringLiteral("304"), RightFlag::Print, kLog + QStringLiteral("-打印"), {},
                [this] { printOperation(); }});
    m_bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { requestClose(); }});
    m_bar->addStretch();
    // Key only: the shortcuts live on the bar, which stays visible.
    m_bar->button(QStringLiteral("新增"))->hide();
    m_bar->button(QStringLiteral("保存"))->hide();
    top->addWidget(m_bar, 1);
    m_nav = new RecordNavigator(this);
    m_nav->setRecordSet(m_ops);
    top->addWidget(m_nav);
    outer->addLayout(top);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);
    auto *pageLayout = new QVBoxLayout(page);
    auto *inputs = new QWidget(page);
    m_inputs = new OperateForm(OperateForm::Variant::Scoped, m_ops, inputs);
    pageLayout->addWidget(inputs);

    m_tabs = new QTabWidget(page);
    m_subItems = new SubItemTab(DataModule::instance().set(QStringLiteral("tblOperateDetail")), m_tabs);
    m_tabs->addTab(m_subItems, QStringLiteral("业务子项列表（报价统计）"));
    m_tabs->addTab(customerPage(m_inputs->customerRow(), m_tabs), QStringLiteral("客户资料"));
    pageLayout->addWidget(m_tabs, 1);

    connect(m_nav, &RecordNavigator::moved, this, [this] {
        CommandRunner::guarded(this, [this] { m_inputs->pointFiles(); });
        m_inputs->updateLinkEnabled();
    });
    resize(820, 640);
}

void TfrmOperateNew2::showEvent(QShowEvent *event)
{
    ClosingDialog::showEvent(event);
    m_inputs->focusCode();
    m_inputs->updateLinkEnabled();
}

void TfrmOperateNew2::insertOperation()
{
    DataModule::instance().set(QStringLiteral("tblLinkmans2"))->refresh();
    // The salesperson whose operations these are; the set is narrowed to him by a bound value.
    const QVariant salesperson = m_ops->filterParams().value(QStringLiteral("OperaterID"));
    if (m_inputs->form()->isPending())
        m_inputs->form()->store(false);
    else if (m_ops->isEditing())
        m_ops->cancel();
    m_ops->append();
    if (!salesperson.toString().isEmpty())
        m_ops->setValue(QStringLiteral("OperaterID"), salesperson);
    m_inputs->focusCode();
}

bool TfrmOperateNew2::saveOperation()
{
    bool ok = false;
    CommandRunner::run(this, kLog + QStringLiteral("-保存"), [&] {
        if (!m_inputs->check(false))
            return;
        m_inputs->storeFromSave();
        ok = true;
    });
    return ok;
}

void TfrmOperateNew2::printOperation()
{
    const PrintEntry *entry = PrintCatalogue::find(QStringLiteral("OperaterOperateDetail"));
    if (!entry || m_ops->currentRow() < 0)
        return;
    RecordSet *details = DataModule::instance().set(QStringLiteral("tblOperateDetail"));
    QVariantMap master;
    for (int c = 0; c < m_ops->fieldCount(); ++c)
        master.insert(m_ops->fieldName(c), m_ops->value(m_ops->currentRow(), c));
    ReportJob::preview(this, *entry, ReportData::fromModel(*details), &master);
}

bool TfrmOperateNew2::mayClose()
{
    if (!m_ops->isEditing())
        return true;
    if (!Prompter::yesNo(this, OperationRules::scopedCloseQuestion())) {
        m_ops->cancel();
        return true;
    }
    if (!m_inputs->check(true))
        return false;
    return CommandRunner::guarded(this, [this] { m_inputs->storeFromClose(); });
}
