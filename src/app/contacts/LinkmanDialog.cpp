#include "LinkmanDialog.h"
#include "ContactCommands.h"

#include "Accessibility.h"
#include "CommandRunner.h"
#include "Prompter.h"
#include "contacts/ContactService.h"
#include "db/DataModule.h"
#include "db/RecordSet.h"
#include "form/CommandBar.h"
#include "form/RecordForm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kCode = QStringLiteral("301");
const QString kLog = QStringLiteral("客户业务管理-联系人资料");
using Kind = FormInput::Kind;

QWidget *withButton(QWidget *input, QPushButton *button, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(input, 1);
    row->addWidget(button);
    return box;
}
} // namespace

TfrmLinkmanNew1::TfrmLinkmanNew1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLinkmanNew1"));
    setWindowTitle(QStringLiteral("联系人"));
    m_set = DataModule::instance().set(QStringLiteral("tblLinkmans"));
    m_customer = DataModule::instance().set(QStringLiteral("tblCustomers"));
    build();
    connect(m_form, &RecordForm::stored, this, [this] { m_changed = true; });
}

TfrmLinkmanNew1::~TfrmLinkmanNew1() = default;

void TfrmLinkmanNew1::build()
{
    auto *outer = new QVBoxLayout(this);
    auto *bar = new CommandBar(this);
    bar->setRecordSet(m_set);
    const auto pending = [](const CommandContext &c) { return c.inserting || (c.editing && c.modified); };
    m_insert = bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), kCode, RightFlag::Insert,
                         kLog + QStringLiteral("-新增"), [](const CommandContext &c) { return !c.inserting; },
                         [this] { insertContact(); }});
    m_save = bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), {}, RightFlag::None, {}, pending,
                       [this] { saveContact(); }});
    m_delete = bar->add({QStringLiteral("删除"), {}, kCode, RightFlag::Delete, kLog + QStringLiteral("-删除"), {},
                         [this] { deleteContact(); }});
    m_copy = bar->add({QStringLiteral("复制客户资料"), {}, {}, RightFlag::None, {}, {}, [this] { copyCustomer(); }});
    bar->addStretch();
    m_close = bar->add({QStringLiteral("关闭"), {}, {}, RightFlag::None, {}, {}, [this] { closeWindow(); }});
    for (QPushButton *b : {m_insert, m_save, m_delete, m_copy, m_close})
        b->setAutoDefault(false);
    outer->addWidget(bar);

    auto *inputs = new QWidget(this);
    auto *grid = new QGridLayout(inputs);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    m_form = new RecordForm(m_set, inputs);
    int cell = 0;
    const auto place = [&](QLabel *label, QWidget *widget, bool wide = false) {
        if (wide && cell % 2)
            ++cell;
        grid->addWidget(label, cell / 2, (cell % 2) * 2, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(widget, cell / 2, (cell % 2) * 2 + 1, 1, wide ? 3 : 1);
        cell += wide ? 2 : 1;
    };
    const auto add = [&](const QString &column, const QString &label, Kind kind, bool wide = false) {
        FormInput *in = m_form->add(column, label, InputSpec::of(kind));
        place(m_form->label(column), in->widget(), wide);
        return in;
    };
    m_code = qobject_cast<QLineEdit *>(add(QStringLiteral("LinkmanID"), QStringLiteral("联系人代码："), Kind::Text)->focusTarget());
    m_name = qobject_cast<QLineEdit *>(add(QStringLiteral("Name"), QStringLiteral("联系人姓名："), Kind::Text)->focusTarget());
    add(QStringLiteral("Main"), QStringLiteral("是否主要联系人"), Kind::Check);
    // The customer is the one shown in the customer editor; a new contact takes its code.
    auto *custLabel = new QLabel(QStringLiteral("客户名称："), inputs);
    auto *custName = new QLineEdit(inputs);
    custName->setReadOnly(true);
    custName->setFocusPolicy(Qt::NoFocus);
    custName->setText(m_customer->currentRow() >= 0 ? m_customer->value(QStringLiteral("CustName")).toString() : QString());
    labelInput(custLabel, custName);
    place(custLabel, custName);
    add(QStringLiteral("NickName"), QStringLiteral("称　　呼："), Kind::Text);
    add(QStringLiteral("Department"), QStringLiteral("部　　门："), Kind::Text);
    add(QStringLiteral("Duty"), QStringLiteral("职　　务："), Kind::Text);
    add(QStringLiteral("Telephone"), QStringLiteral("联系电话："), Kind::Text);
    add(QStringLiteral("Fax"), QStringLiteral("传　　真："), Kind::Text);
    add(QStringLiteral("Mobile"), QStringLiteral("移动电话："), Kind::Text);
    add(QStringLiteral("HomeAddress"), QStringLiteral("详细地址："), Kind::Text, true);
    {
        FormInput *email = m_form->add(QStringLiteral("Email"), QStringLiteral("Email邮箱："), InputSpec::of(Kind::Text));
        auto *send = new QPushButton(QStringLiteral("发送邮件"), inputs);
        send->setAutoDefault(false);
        connect(send, &QPushButton::clicked, this, [email] { ContactCommands::sendMail(email->shownText()); });
        place(m_form->label(QStringLiteral("Email")), withButton(email->widget(), send, inputs));
        FormInput *home = m_form->add(QStringLiteral("HomePage"), QStringLiteral("主　　页："), InputSpec::of(Kind::Text));
        auto *open = new QPushButton(QStringLiteral("打开..."), inputs);
        open->setAutoDefault(false);
        connect(open, &QPushButton::clicked, this, [home] { ContactCommands::openHomePage(home->shownText()); });
        place(m_form->label(QStringLiteral("HomePage")), withButton(home->widget(), open, inputs));
    }
    add(QStringLiteral("Enjoy"), QStringLiteral("兴趣爱好："), Kind::Text);
    add(QStringLiteral("SpecialDate"), QStringLiteral("特殊纪念日："), Kind::Date);
    add(QStringLiteral("Memo"), QStringLiteral("备　　注："), Kind::Memo, true)->widget()->setMaximumHeight(70);
    m_form->setLastTarget(m_save);
    outer->addWidget(inputs);
    outer->addStretch(1);
    resize(640, 460);
}

bool TfrmLinkmanNew1::editContact(QWidget *parent, bool isNew)
{
    TfrmLinkmanNew1 window(parent);
    Q_UNUSED(isNew) // the detail set's state says whether the contact is new
    window.exec();
    return window.changed();
}

void TfrmLinkmanNew1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_form->reload();
    m_code->setFocus(Qt::OtherFocusReason);
}

bool TfrmLinkmanNew1::checkInputs(const QString &nameMessage)
{
    const QList<ContactService::Required> checks = {
        ContactService::dialogChecks().constFirst(),
        {QStringLiteral("Name"), nameMessage},
    };
    for (const ContactService::Required &r : checks) {
        if (m_form->input(r.column)->shownText().isEmpty()) {
            Prompter::warn(this, r.message);
            m_form->focus(r.column);
            return false;
        }
    }
    return true;
}

void TfrmLinkmanNew1::pointFiles() { ContactCommands::pointFiles(m_set); }

void TfrmLinkmanNew1::storeRow(bool stampOwner)
{
    pointFiles();
    if (m_form->isPending())
        m_form->store(stampOwner);
}

void TfrmLinkmanNew1::insertContact()
{
    if (m_form->isPending())
        m_form->store(false);
    else if (m_set->isEditing())
        m_set->cancel();
    m_set->append();
    m_code->setFocus(Qt::OtherFocusReason);
}

bool TfrmLinkmanNew1::saveContact()
{
    bool ok = false;
    CommandRunner::run(this, kLog + QStringLiteral("-保存"), [&] {
        if (!checkInputs(ContactService::dialogChecks().at(1).message))
            return;
        storeRow(true);
        ok = true;
    });
    return ok;
}

void TfrmLinkmanNew1::deleteContact()
{
    if (ContactCommands::deleteCurrent(this, m_set, ContactService::dialogDeleteQuestion()))
        m_changed = true;
}

void TfrmLinkmanNew1::copyCustomer()
{
    ContactService::copyCustomerValues(m_set, m_customer);
}

bool TfrmLinkmanNew1::closeWindow()
{
    if (m_form->isPending()) {
        if (!Prompter::yesNo(this, ContactService::closeQuestion())) {
            m_set->cancel();
        } else {
            if (!checkInputs(ContactService::dialogCloseChecks().at(1).message))
                return false;
            if (!CommandRunner::guarded(this, [this] { storeRow(false); }))
                return false;
        }
    } else if (m_set->isEditing()) {
        m_set->cancel();
    }
    m_closing = true;
    accept();
    return true;
}

void TfrmLinkmanNew1::reject()
{
    // Escape and the title bar's close take the "关闭" path with its question.
    if (!m_closing)
        closeWindow();
    else
        QDialog::reject();
}

void TfrmLinkmanNew1::closeEvent(QCloseEvent *event)
{
    if (m_closing || closeWindow())
        event->accept();
    else
        event->ignore();
}
