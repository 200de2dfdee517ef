#pragma once
#include <QList>
#include <QMessageBox>
#include <QString>
#include <functional>

// Every message box of the program goes through here, so that titles, icons and buttons are
// the system's own and tests can read the messages and answer the questions.
class Prompter
{
public:
    struct Message {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QString detail = {}; // shown behind the box's "显示详细信息" (a server's reply)
    };
    using Handler = std::function<QMessageBox::StandardButton(const Message &)>;

    static QString defaultTitle(); // "系统提示"

    // Exclamation icon, one OK button: missing input and refusals.
    static void warn(QWidget *parent, const QString &text, const QString &title = defaultTitle());
    // A refusal whose cause lies outside the program: the other side's own words as detail.
    static void warnWithDetail(QWidget *parent, const QString &text, const QString &detail);
    static void info(QWidget *parent, const QString &text, const QString &title = defaultTitle());
    // The program's general error message (database errors and the like).
    static void error(QWidget *parent, const QString &text, const QString &title = defaultTitle());
    // Delete and overwrite confirmations: OK/Cancel, warning icon, Enter answers Cancel. True on OK.
    static bool okCancel(QWidget *parent, const QString &text, const QString &title = defaultTitle(),
                         QMessageBox::Icon icon = QMessageBox::Warning,
                         QMessageBox::StandardButton defaultButton = QMessageBox::Cancel);
    // Unsaved-change and exit questions: Yes/No, question icon. True on Yes. Where Yes deletes,
    // overwrites or discards, pass No as the default.
    static bool yesNo(QWidget *parent, const QString &text, const QString &title = defaultTitle(),
                      QMessageBox::StandardButton defaultButton = QMessageBox::Yes);

    static QMessageBox::StandardButton ask(QWidget *parent, const Message &message);
    // The box ask() shows (not run): our own captions on its buttons.
    static QMessageBox *build(QWidget *parent, const Message &message);

    // Replaces the boxes (tests); an empty handler restores them.
    static void setHandler(Handler handler);
};

// For tests: records every message and answers questions from a queue (OK/Yes when empty).
class ScriptedPrompter
{
public:
    ScriptedPrompter();
    ~ScriptedPrompter();
    void answer(QMessageBox::StandardButton button) { m_answers << button; }
    const QList<Prompter::Message> &messages() const { return m_messages; }
    QStringList texts() const;
    QString lastText() const { return m_messages.isEmpty() ? QString() : m_messages.last().text; }
    void clear() { m_messages.clear(); }

private:
    QList<QMessageBox::StandardButton> m_answers;
    QList<Prompter::Message> m_messages;
};
