/*
 * Lays out the customer's own fields on a RecordForm bound to the given set and wires the hooks
 * that run around saving. Before each store, the file folder is pointed at the shown code. A new
 * customer must pass a duplicate prompt before saving, and the duplicate index catches up after
 * each store. Inputs are placed two per row, with their helper widgets inside the input's cell.
 * addRecordCommands puts 新增, 保存 and 删除 on a command bar and leaves their work to CustomerActions.
 * Most accessors look inputs up by column name, so those strings must match the columns added in
 * the constructor.
 */
#include "CustomerForm.h"
#include "CustomerActions.h"
#include "TfrmCustomers.h"

#include "CommandRunner.h"
#include "customers/CustomerRules.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/RecordSet.h"
#include "duplicates/DuplicateIndex.h"
#include "duplicates/DuplicatePrompt.h"
#include "form/CommandBar.h"
#include "form/FormGrid.h"
#include "form/RecordForm.h"
#include "maintenance/FileArea.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
using Kind = FormInput::Kind;
// The plain text input spec shared by most fields below.
InputSpec text() { return InputSpec::of(Kind::Text); }
} // namespace

CustomerForm::CustomerForm(RecordSet *customers, bool quick, QWidget *parent)
    : QWidget(parent), m_form(new RecordForm(customers, this))
{
    RecordForm &f = *m_form;
    f.add(QStringLiteral("CustId"), QStringLiteral("客户代码："), text());
    f.add(QStringLiteral("CustName"), QStringLiteral("客户名称："), text());
    // A lookup input names its table, key column and displayed column; countryIsChina compares the
    // displayed text, not the stored key.
    f.add(QStringLiteral("CountryID"), QStringLiteral("国　　家："),
          InputSpec::lookup(QStringLiteral("tblCountry"), QStringLiteral("CountryID"), QStringLiteral("CountryName")));
    f.add(QStringLiteral("DistID"), QStringLiteral("地　　区："),
          InputSpec::lookup(QStringLiteral("tblCustDist"), QStringLiteral("DistID"), QStringLiteral("DistName")));
    f.add(QStringLiteral("City"), QStringLiteral("城　　市："), text());
    f.add(QStringLiteral("PostCode"), QStringLiteral("邮政编码："), text());
    // quick changes only this label; both wordings edit the same Telephone column.
    f.add(QStringLiteral("Telephone"), quick ? QStringLiteral("联系电话：") : QStringLiteral("公司电话："), text());
    f.add(QStringLiteral("Fax"), QStringLiteral("传　　真："), text());
    f.add(QStringLiteral("MainLinkman"), QStringLiteral("主联系人："), text());
    f.add(QStringLiteral("MainTelephone"), QStringLiteral("联系电话："), text());
    f.add(QStringLiteral("Address"), QStringLiteral("详细地址："), text());
    f.add(QStringLiteral("Email"), QStringLiteral("Email邮箱："), text());
    f.add(QStringLiteral("HomePage"), QStringLiteral("主　　页："), text());
    f.add(QStringLiteral("VocationID"), QStringLiteral("行业类别："),
          InputSpec::lookup(QStringLiteral("tblVocation"), QStringLiteral("VocationId"), QStringLiteral("VocationName")));
    f.add(QStringLiteral("OriginID"), QStringLiteral("客户来源："),
          InputSpec::lookup(QStringLiteral("tblCustOrigin"), QStringLiteral("OriginID"), QStringLiteral("OriginName")));
    f.add(QStringLiteral("LevelID"), QStringLiteral("客户级别："),
          InputSpec::lookup(QStringLiteral("tblCustLevel"), QStringLiteral("LevelID"), QStringLiteral("LevelName")));
    f.add(QStringLiteral("StateId"), QStringLiteral("客户状态："),
          InputSpec::lookup(QStringLiteral("tblCustState"), QStringLiteral("StateID"), QStringLiteral("StateName")));
    f.add(QStringLiteral("CreateDate"), QStringLiteral("建档日期："), InputSpec::of(Kind::Date));
    f.add(QStringLiteral("OperaterID"), QStringLiteral("业 务 员："),
          InputSpec::lookup(QStringLiteral("tblOperaters"), QStringLiteral("OperaterID"), QStringLiteral("Name")));
    f.add(QStringLiteral("Memo"), QStringLiteral("备　　注："), InputSpec::of(Kind::Memo));
    // Each required column CustomerRules lists is registered with its own message.
    for (const CustomerRules::Required &r : CustomerRules::customerRequired())
        f.addRequired(r.column, r.message);
    f.setStampOwner(true);
    // The folder comes before the store, so it exists even when the store then fails.
    f.setBeforeStore([this] { FileArea::instance().pointAtCustomer(shownCode()); });
    // This runs before every save, but confirmNotDuplicate returns true at once unless the row is
    // being inserted.
    f.setBeforeSave([this] { return confirmNotDuplicate(); });
    // The stored customer's keys are made now; should that fail the customer stays marked and
    // the next look-up makes them, so a saved customer never turns into an error here.
    connect(m_form, &RecordForm::stored, this, [] {
        try {
            DuplicateIndex::catchUp(Database::connection());
        } catch (const DbError &) {
        }
    });

    m_check = new QPushButton(QStringLiteral("查重"), this);
    m_mail = new QPushButton(QStringLiteral("发送邮件"), this);
    m_home = new QPushButton(QStringLiteral("打开..."), this);
    // With autoDefault off, none of these buttons becomes a default button that Enter would press.
    for (QPushButton *b : {m_check, m_mail, m_home})
        b->setAutoDefault(false);

    // Two columns of label and input, a helper sitting in its input's cell so that no column is
    // widened (or a button stretched) by the longest helper; the address and remarks span the width.
    FormGrid grid(this);
    grid.layout()->setContentsMargins(6, 6, 6, 6);
    grid.layout()->setHorizontalSpacing(6);
    // The code's note and 查重 share one container, so both fit into the single CustId cell.
    auto *codeHelp = new QWidget(this);
    auto *codeRow = new QHBoxLayout(codeHelp);
    codeRow->setContentsMargins(0, 0, 0, 0);
    codeRow->addWidget(new QLabel(QStringLiteral("（唯一标识码）"), codeHelp));
    codeRow->addWidget(m_check);
    const QHash<QString, QWidget *> helpers{{QStringLiteral("CustId"), codeHelp},
                                            {QStringLiteral("Email"), m_mail},
                                            {QStringLiteral("HomePage"), m_home}};
    for (const QString &c : f.columns()) {
        QWidget *input = f.input(c)->widget();
        // A column with no entry gets a null helper from value() and its input is placed
        // unchanged.
        if (QWidget *helper = helpers.value(c))
            input = withHelper(input, helper, this);
        // Only Address and Memo span the full width.
        grid.place(f.label(c), input, c == QLatin1String("Address") || c == QLatin1String("Memo"));
    }
    // Room for a few lines of remarks, however little height the window leaves the form.
    QWidget *memo = f.input(QStringLiteral("Memo"))->focusTarget();
    // With a line spacing of 15 px this gives a 72 px minimum, and the line below gives a 117 px
    // maximum.
    memo->setMinimumHeight(memo->fontMetrics().lineSpacing() * 4 + 12);
    // and no more than a few, so that a tall window gives its height to the lists in the tabs
    memo->setMaximumHeight(memo->fontMetrics().lineSpacing() * 7 + 12);

    connect(m_check, &QPushButton::clicked, this, [this] {
        // When the code is already taken, focus goes back to the code input so it can be changed.
        CommandRunner::guarded(window(), [this] {
            if (!CustomerActions::checkDuplicate(window(), shownCode()))
                focusCode();
        });
    });
    connect(m_mail, &QPushButton::clicked, this, [this] {
        CustomerActions::sendMail(m_form->input(QStringLiteral("Email"))->shownText());
    });
    connect(m_home, &QPushButton::clicked, this, [this] {
        CustomerActions::openHomePage(m_form->input(QStringLiteral("HomePage"))->shownText());
    });
    // A country edit is only passed on as countryEdited; the listener has to call updateRegion to
    // change the region input.
    connect(f.input(QStringLiteral("CountryID")), &FormInput::edited, this, &CustomerForm::countryEdited);
}

// Only new rows are checked; a stored customer being edited returns true at once. The shown name,
// both telephone numbers and the shown code go to the duplicate index, and the prompt decides from
// the candidates it finds.
bool CustomerForm::confirmNotDuplicate()
{
    if (records()->state() != RecordSet::State::Insert)
        return true;
    auto shown = [this](const char *column) { return m_form->input(QString::fromLatin1(column))->shownText(); };
    const QList<DuplicateCandidate> found = DuplicateIndex::likelyDuplicates(
        Database::connection(), shown("CustName"), {shown("Telephone"), shown("MainTelephone")}, shownCode());
    return TfrmDuplicatePrompt::confirm(window(), found);
}

RecordSet *CustomerForm::records() const { return m_form->records(); }

bool CustomerForm::countryIsChina() const
{
    // Compares the text the lookup displays, so it depends on the country name as shown, not on
    // its ID.
    return m_form->input(QStringLiteral("CountryID"))->shownText() == QStringLiteral("中国");
}

void CustomerForm::setRegionEnabled(bool on)
{
    m_form->input(QStringLiteral("DistID"))->widget()->setEnabled(on);
}

bool CustomerForm::isRegionEnabled() const
{
    return m_form->input(QStringLiteral("DistID"))->focusTarget()->isEnabled();
}

void CustomerForm::updateRegion() { setRegionEnabled(countryIsChina()); }

void CustomerForm::focusCode() { m_form->focus(QStringLiteral("CustId")); }

QString CustomerForm::shownCode() const { return m_form->input(QStringLiteral("CustId"))->shownText(); }

// 新增 is offered only while no row is being inserted, and afterAppend runs only when
// appendAfterPending really appended. 保存 is enabled only while editing and passes its log text to
// save. 删除 has no enabling rule of its own here.
void CustomerForm::addRecordCommands(CommandBar *bar, QWidget *window, const std::function<void()> &afterAppend)
{
    using F = RightFlag::Flag;
    const QString right = QStringLiteral("301");
    RecordSet *records = m_form->records();
    bar->setRecordSet(records);
    bar->add({QStringLiteral("新增"), QKeySequence(Qt::CTRL | Qt::Key_A), right, F::Insert,
              TfrmCustomers::logText(QStringLiteral("新增")), [](const CommandContext &c) { return !c.inserting; },
              [this, window, records, afterAppend] {
                  if (CustomerActions::appendAfterPending(window, m_form, records,
                                                          CustomerRules::customerCloseQuestion()))
                      afterAppend();
              }});
    // "保存" logs inside RecordForm::save, after which its checks run.
    QPushButton *save = bar->add({QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), QString(), F::None, QString(),
                                  [](const CommandContext &c) { return c.editing; },
                                  [this] { m_form->save(TfrmCustomers::logText(QStringLiteral("保存"))); }});
    // The result is ignored; a refused or cancelled delete leaves the row as it was.
    bar->add({QStringLiteral("删除"), QKeySequence(), right, F::Delete, TfrmCustomers::logText(QStringLiteral("删除")), {},
              [window, records] { CustomerActions::deleteCurrent(window, records); }});
    // Makes the save button the last Enter target.
    m_form->setLastTarget(save);
}
