/*
 * Builds the read-only customer page that other editors embed. Each Field becomes a read-only
 * input on a RecordForm bound to the given customer set and is placed on a FormGrid in list order.
 * An optional hint label can sit beside the value. Email and HomePage also get a button that calls
 * the contact commands with the input's shown text. The caller can receive the form through
 * formOut.
 */
#include "CustomerCard.h"

#include "contacts/ContactCommands.h"
#include "form/FormGrid.h"
#include "form/RecordForm.h"

#include <QLabel>
#include <QPushButton>

namespace CustomerCard {

// Only Address and Memo are marked wide; none of these entries carries a hint.
QList<Field> operationFields()
{
    return {{"CustId", QStringLiteral("客户简称：")},          {"CustName", QStringLiteral("客户名称：")},
            {"CountryName", QStringLiteral("国　　家：")},     {"DistName", QStringLiteral("地　　区：")},
            {"PostCode", QStringLiteral("邮政编码：")},        {"City", QStringLiteral("城　　市：")},
            {"Telephone", QStringLiteral("联系电话：")},       {"Fax", QStringLiteral("传　　真：")},
            {"Address", QStringLiteral("详细地址："), true},   {"Email", QStringLiteral("Email邮箱：")},
            {"Memo", QStringLiteral("备　　注："), true},      {"CreateDate", QStringLiteral("建档日期：")},
            {"LevelName", QStringLiteral("客户级别：")},       {"VocationName", QStringLiteral("行业类别：")},
            {"HomePage", QStringLiteral("主　　页：")},        {"OriginName", QStringLiteral("客户来源：")},
            {"StateName", QStringLiteral("客户状态：")}};
}

QWidget *build(RecordSet *customer, const QList<Field> &fields, QWidget *parent, RecordForm **formOut)
{
    auto *page = new QWidget(parent);
    FormGrid grid(page);
    auto *form = new RecordForm(customer, page);
    for (const Field &f : fields) {
        const QString column = QString::fromLatin1(f.column);
        FormInput *in = form->add(column, f.label, InputSpec::of(FormInput::Kind::ReadOnly));
        QWidget *w = in->widget();
        if (!f.hint.isEmpty())
            w = withHelper(w, new QLabel(f.hint, page), page);
        // Only Email and HomePage get a button; action stays null for every other column and no
        // button is made.
        void (*action)(const QString &) = nullptr;
        QString caption;
        if (column == QLatin1String("Email")) {
            action = &ContactCommands::sendMail;
            caption = QStringLiteral("发送邮件");
        } else if (column == QLatin1String("HomePage")) {
            action = &ContactCommands::openHomePage;
            caption = QStringLiteral("打开...");
        }
        if (action) {
            auto *b = new QPushButton(caption, page);
            b->setAutoDefault(false);
            // The text is read when the button is clicked, so it follows the row shown at that
            // moment, not the row shown when the page was built.
            QObject::connect(b, &QPushButton::clicked, page, [in, action] { action(in->shownText()); });
            w = withHelper(w, b, page);
        }
        grid.place(form->label(column), w, f.wide);
    }
    if (formOut)
        *formOut = form;
    return page;
}

} // namespace CustomerCard
