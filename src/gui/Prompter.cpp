/*
 * Routes every message box through ask(). ask() passes the Message to an installed handler if
 * there is one, and otherwise builds and runs a modal QMessageBox. The handler lives in one
 * function-local static, so setting it affects every caller until it is replaced. ScriptedPrompter
 * installs one for its lifetime and clears it when destroyed. The convenience wrappers only fill a
 * Message and turn the answer into nothing or a boolean.
 */
#include "Prompter.h"

#include <QAbstractButton>
#include <memory>

namespace {
Prompter::Handler &handler()
{
    static Prompter::Handler h;
    return h;
}
}

QString Prompter::defaultTitle() { return QStringLiteral("系统提示"); }

QMessageBox::StandardButton Prompter::ask(QWidget *parent, const Message &m)
{
    if (handler())
        return handler()(m);
    std::unique_ptr<QMessageBox> box(build(parent, m));
    // exec() returns the clicked standard button as an int, and the unique_ptr deletes the box on
    // return.
    return QMessageBox::StandardButton(box->exec());
}

QMessageBox *Prompter::build(QWidget *parent, const Message &m)
{
    auto *box = new QMessageBox(m.icon, m.title, m.text, m.buttons, parent);
    // Our own captions, whether or not a translation of Qt's is installed.
    static const QList<QPair<QMessageBox::StandardButton, QString>> captions{
        {QMessageBox::Ok, QStringLiteral("确定")},  {QMessageBox::Cancel, QStringLiteral("取消")},
        {QMessageBox::Yes, QStringLiteral("是")},   {QMessageBox::No, QStringLiteral("否")},
        {QMessageBox::Save, QStringLiteral("保存")}, {QMessageBox::Close, QStringLiteral("关闭")}};
    // A caption is applied only to a button the box actually has; the other pairs in the table are
    // skipped.
    for (const auto &[button, caption] : captions)
        if (QAbstractButton *b = box->button(button))
            b->setText(caption);
    if (m.defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(m.defaultButton);
    // Without detail text the box shows no details button at all.
    if (!m.detail.isEmpty())
        box->setDetailedText(m.detail);
    return box;
}

void Prompter::warn(QWidget *parent, const QString &text, const QString &title)
{
    ask(parent, {title, text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
}

void Prompter::warnWithDetail(QWidget *parent, const QString &text, const QString &detail)
{
    ask(parent, {defaultTitle(), text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, detail});
}

void Prompter::info(QWidget *parent, const QString &text, const QString &title)
{
    ask(parent, {title, text, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok});
}

void Prompter::error(QWidget *parent, const QString &text, const QString &title)
{
    ask(parent, {title, text, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok});
}

bool Prompter::okCancel(QWidget *parent, const QString &text, const QString &title, QMessageBox::Icon icon,
                        QMessageBox::StandardButton def)
{
    // Any answer other than Ok, Cancel included, gives false.
    return ask(parent, {title, text, icon, QMessageBox::Ok | QMessageBox::Cancel, def}) == QMessageBox::Ok;
}

bool Prompter::yesNo(QWidget *parent, const QString &text, const QString &title, QMessageBox::StandardButton def)
{
    return ask(parent, {title, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, def}) == QMessageBox::Yes;
}

void Prompter::setHandler(Handler h) { handler() = std::move(h); }

ScriptedPrompter::ScriptedPrompter()
{
    // The lambda captures this, so the destructor's reset of the handler is what keeps it from
    // outliving the object. Two overlapping instances share the one slot, and whichever is
    // destroyed first clears it for both.
    Prompter::setHandler([this](const Prompter::Message &m) {
        m_messages << m;
        // Queued answers are returned in order, whatever buttons the box offers. With the queue
        // empty, Ok is preferred over Yes, and a box with neither gets NoButton.
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        if (m.buttons & QMessageBox::Ok)
            return QMessageBox::Ok;
        if (m.buttons & QMessageBox::Yes)
            return QMessageBox::Yes;
        return QMessageBox::NoButton;
    });
}

ScriptedPrompter::~ScriptedPrompter() { Prompter::setHandler({}); }

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const auto &m : m_messages)
        out << m.text;
    return out;
}
