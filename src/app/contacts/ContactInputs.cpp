/*
 * Adds the contact inputs shared by both contact windows to a RecordForm and places each label and
 * widget on a FormGrid in the same call, so the form's input order matches the placement order.
 * addHead covers the code, the name and the main-contact check. addDetails adds the rest. The
 * Labels choice changes only the label spacing and the HomeAddress wording. The e-mail and
 * home-page rows each carry a button that passes the input's shown text to ContactCommands.
 */
#include "ContactInputs.h"
#include "ContactCommands.h"

#include "form/FormGrid.h"
#include "form/RecordForm.h"

#include <QPushButton>

namespace ContactInputs {

using Kind = FormInput::Kind;

namespace {
// An input with a button beside it that hands the input's text to action.
void addWithButton(RecordForm *form, FormGrid &grid, const QString &column, const QString &label,
                   const QString &buttonText, void (*action)(const QString &))
{
    // The button is parented to the form's owner widget, so it is deleted with that widget.
    QWidget *owner = form->owner();
    FormInput *in = form->add(column, label, InputSpec::of(Kind::Text));
    auto *button = new QPushButton(buttonText, owner);
    // With autoDefault off, the button does not become the dialog's default button and does not
    // catch Enter.
    button->setAutoDefault(false);
    // shownText is read when the button is clicked, not when the row is built.
    QObject::connect(button, &QPushButton::clicked, button, [in, action] { action(in->shownText()); });
    grid.place(form->label(column), withHelper(in->widget(), button, owner));
}
} // namespace

FormInput *add(RecordForm *form, FormGrid &grid, const QString &column, const QString &label, Kind kind, bool wide)
{
    FormInput *in = form->add(column, label, InputSpec::of(kind));
    grid.place(form->label(column), in->widget(), wide);
    return in;
}

FormInput *addHead(RecordForm *form, FormGrid &grid)
{
    add(form, grid, QStringLiteral("LinkmanID"), QStringLiteral("联系人代码："), Kind::Text);
    add(form, grid, QStringLiteral("Name"), QStringLiteral("联系人姓名："), Kind::Text);
    return add(form, grid, QStringLiteral("Main"), QStringLiteral("是否主要联系人"), Kind::Check);
}

void addDetails(RecordForm *form, FormGrid &grid, Labels labels)
{
    const bool dialog = labels == Labels::Dialog;
    const auto spaced = [dialog](const QString &a, const QString &b) {
        return a + (dialog ? QStringLiteral("　　") : QStringLiteral(" ")) + b + QStringLiteral("：");
    };
    add(form, grid, QStringLiteral("NickName"), spaced(QStringLiteral("称"), QStringLiteral("呼")), Kind::Text);
    add(form, grid, QStringLiteral("Department"), spaced(QStringLiteral("部"), QStringLiteral("门")), Kind::Text);
    add(form, grid, QStringLiteral("Duty"), spaced(QStringLiteral("职"), QStringLiteral("务")), Kind::Text);
    add(form, grid, QStringLiteral("Telephone"), QStringLiteral("联系电话："), Kind::Text);
    add(form, grid, QStringLiteral("Fax"), spaced(QStringLiteral("传"), QStringLiteral("真")), Kind::Text);
    add(form, grid, QStringLiteral("Mobile"), QStringLiteral("移动电话："), Kind::Text);
    // wide is true for HomeAddress and Memo only, giving them the grid's wide placement.
    add(form, grid, QStringLiteral("HomeAddress"), dialog ? QStringLiteral("详细地址：") : QStringLiteral("家庭地址："),
        Kind::Text, true);
    addWithButton(form, grid, QStringLiteral("Email"), QStringLiteral("Email邮箱："), QStringLiteral("发送邮件"),
                  &ContactCommands::sendMail);
    addWithButton(form, grid, QStringLiteral("HomePage"), QStringLiteral("主　　页："), QStringLiteral("打开..."),
                  &ContactCommands::openHomePage);
    add(form, grid, QStringLiteral("Enjoy"), QStringLiteral("兴趣爱好："), Kind::Text);
    add(form, grid, QStringLiteral("SpecialDate"), QStringLiteral("特殊纪念日："), Kind::Date);
    // Memo is wide and capped at 70 pixels high, so it does not stretch the grid.
    add(form, grid, QStringLiteral("Memo"), QStringLiteral("备　　注："), Kind::Memo, true)->widget()->setMaximumHeight(70);
}

} // namespace ContactInputs
