/*
 * Builds the envelope window and its label settings dialog. openEnvelopes drops the cached
 * customer lookup, loads every contact into the shared qryLinkmans3 record set and shows a
 * maximised TfrmEnvelop over it. That window's toolbar opens the contact query, the company
 * profile and TfrmEnvelopSet, each through CommandRunner with a log line under 工具-信封标签.
 * TfrmEnvelopSet previews that same record set through a print-catalogue entry chosen by its
 * checkbox. Every dialog in this file goes through one file-local runner that tests can set, with
 * exec() as the fallback.
 */
#include "EnvelopeWindow.h"

#include "CommandRunner.h"
#include "contacts/ContactService.h"
#include "contacts/LinkmanQuery.h"
#include "db/DataModule.h"
#include "db/LookupCache.h"
#include "db/RecordSet.h"
#include "grid/DataGrid.h"
#include "report/ReportJob.h"
#include "reports/PrintCatalogue.h"
#include "reports/ReportData.h"
#include "security/UserInfoDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The function-local static is built on first use and shared by every dialog this file opens; it
// stays empty until setDialogRunner is called.
TfrmEnvelop::DialogRunner &dialogRunner()
{
    static TfrmEnvelop::DialogRunner runner;
    return runner;
}

void runDialog(QDialog *dialog)
{
    // An empty runner means a plain modal exec().
    if (dialogRunner())
        dialogRunner()(dialog);
    else
        dialog->exec();
}

// Prefix of each log line in this file and of the grid's export log name.
const QString kLog = QStringLiteral("工具-信封标签");

} // namespace

TfrmEnvelop::TfrmEnvelop(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEnvelop"));
    setWindowTitle(QStringLiteral("信封标签"));
    // The record set is looked up by name in the data module and is not owned by this window; the
    // mail window uses the same name.
    m_contacts = DataModule::instance().set(QStringLiteral("qryLinkmans3"));

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(32, 32));
    // Each tool's hint serves as its tooltip, its accessible name and the key that button()
    // searches for; the array order sets the toolbar order.
    const struct {
        const char16_t *hint;
        QStyle::StandardPixmap icon;
        std::function<void()> action;
    } tools[] = {{u"联系人查询", QStyle::SP_FileDialogContentsView, [this] { queryContacts(); }},
                 {u"用户登记信息", QStyle::SP_FileDialogInfoView, [this] { editCompany(); }},
                 {u"信封标签预览", QStyle::SP_FileDialogDetailedView, [this] { openSettings(); }},
                 {u"关闭", QStyle::SP_DialogCloseButton, [this] { reject(); }}};
    for (const auto &t : tools) {
        auto *button = new QToolButton(bar);
        const QString hint = QString::fromUtf16(t.hint);
        button->setIcon(style()->standardIcon(t.icon));
        button->setToolTip(hint);
        button->setAccessibleName(hint);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, t.action);
        bar->addWidget(button);
        // m_buttons keeps the toolbar order, so button() returns the first button whose hint
        // matches.
        m_buttons << button;
    }
    layout->addWidget(bar);
    layout->addWidget(new QLabel(QStringLiteral("  联系人列表："), this));
    m_grid = new DataGrid(this);
    // Exporting the contact grid needs right 503 and is logged as 工具-信封标签-导出.
    m_grid->setExportRight(QStringLiteral("503"), kLog + QStringLiteral("-导出"));
    m_grid->setRecordSet(m_contacts, {{QStringLiteral("CustID"), QStringLiteral("公司代码"), 90},
                                      {QStringLiteral("CustName"), QStringLiteral("公司名称"), 180},
                                      {QStringLiteral("Name"), QStringLiteral("联系人"), 90},
                                      {QStringLiteral("PostCode"), QStringLiteral("邮政编码"), 80},
                                      {QStringLiteral("Address"), QStringLiteral("公司地址"), 240},
                                      {QStringLiteral("Email"), QStringLiteral("Email"), 180}});
    m_grid->setGroupingEnabled(false);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->view()->setAccessibleName(QStringLiteral("联系人列表"));
    layout->addWidget(m_grid, 1);
    resize(900, 600);
}

void TfrmEnvelop::setDialogRunner(DialogRunner runner) { dialogRunner() = std::move(runner); }

QToolButton *TfrmEnvelop::button(const QString &hint) const
{
    // A linear search on the exact tooltip text; it returns nullptr when no hint matches.
    for (QToolButton *b : m_buttons)
        if (b->toolTip() == hint)
            return b;
    return nullptr;
}

void TfrmEnvelop::queryContacts()
{
    CommandRunner::run(this, kLog + QStringLiteral("-联系人查询"), [this] {
        TfrmLinkmanQuery dialog(this);
        runDialog(&dialog);
    });
}

void TfrmEnvelop::editCompany()
{
    CommandRunner::run(this, kLog + QStringLiteral("-用户登记信息"), [this] {
        TfrmUserInfo dialog(this);
        runDialog(&dialog);
    });
}

void TfrmEnvelop::openSettings()
{
    CommandRunner::run(this, kLog + QStringLiteral("-预览"), [this] {
        // The settings dialog gets the window's own record set pointer, so its preview uses the
        // rows this window has loaded at that moment.
        TfrmEnvelopSet dialog(m_contacts, this);
        runDialog(&dialog);
    });
}

TfrmEnvelopSet::TfrmEnvelopSet(RecordSet *contacts, QWidget *parent) : QDialog(parent), m_contacts(contacts)
{
    setObjectName(QStringLiteral("frmEnvelopSet"));
    setWindowTitle(QStringLiteral("标签设置"));
    auto *layout = new QVBoxLayout(this);
    auto *sample = new QFrame(this);
    sample->setFrameShape(QFrame::StyledPanel);
    auto *fields = new QVBoxLayout(sample);
    // The seven labels are only a display sample of the sender block; nothing reads them.
    for (const char16_t *name : {u"用户名称", u"地　　址", u"电　　话", u"传　　真", u"网　　址", u"联系EMail", u"邮政编码"})
        fields->addWidget(new QLabel(QString::fromUtf16(name), sample));
    layout->addWidget(sample);
    m_sender = new QCheckBox(QStringLiteral("打印用户信息"), this);
    layout->addWidget(m_sender);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *preview = new QPushButton(QStringLiteral("预览"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    buttons->addWidget(preview);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // 预览 does not close the dialog, so one opening can run several previews with the checkbox
    // changed between them.
    connect(preview, &QPushButton::clicked, this, [this] { TfrmEnvelopSet::preview(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEnvelopSet::preview()
{
    // A ticked "打印用户信息" picks the catalogue entry EnvelopeSender, otherwise Envelope.
    const PrintEntry *entry =
        PrintCatalogue::find(m_sender->isChecked() ? QStringLiteral("EnvelopeSender") : QStringLiteral("Envelope"));
    // When the catalogue has no such entry, nothing is shown and no message is given.
    if (!entry)
        return;
    // The company profile is read by the print job when it prepares the pages.
    CommandRunner::guarded(this, [&] { ReportJob::preview(this, *entry, ReportData::fromModel(*m_contacts)); });
}

void openEnvelopes(QWidget *parent)
{
    // Everything, including the window's whole modal run, happens inside guarded.
    CommandRunner::guarded(parent, [parent] {
        // Customer names, postcodes and addresses as they are now.
        LookupCache::instance().invalidate(QStringLiteral("tblCustomers"));
        // The All condition with an empty text replaces whatever narrowing the shared record set
        // carried from an earlier use before the window binds to it.
        ContactService::applyStatement(
            DataModule::instance().set(QStringLiteral("qryLinkmans3")),
            ContactService::addressStatement(ContactService::AddressCondition::All, QString()));
        TfrmEnvelop window(parent);
        // The maximised flag is added to the existing window state instead of replacing it.
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        runDialog(&window);
    });
}
