/*
 * Adds three 工具 commands. After a separator come the hidden 邮件群发 command, behind right 502 and on
 * F8, and 发送记录 with no right of its own. After another separator comes 信封标签, behind right 503 and
 * on F9.
 */
#include "MailFeature.h"
#include "EnvelopeWindow.h"
#include "MailLogWindow.h"
#include "MailWindow.h"

#include "shell/CommandTable.h"
#include "shell/Shell.h"

using namespace MainCommands;

void MailFeature::registerWith(CommandTable &table)
{
    const QString menu = QStringLiteral("工具");
    table.separator();
    {
        Command &c = table.add(QStringLiteral("Act_Mail"), QStringLiteral("邮件群发"), menu, QStringLiteral("工具-邮件群发"))
                         .needsRight(QStringLiteral("502"))
                         .key(QKeySequence(Qt::Key_F8));
        // The command is registered but hidden; its effect hosts the mail window through openMail.
        c.hidden = true;
        c.effect = [](Shell &shell) { openMail(shell); };
    }
    // The send log. One right code names one command, so the mass-mail right (502) is checked
    // when it runs.
    table.add(QStringLiteral("Act_MailLog"), QStringLiteral("发送记录"), menu, QStringLiteral("工具-发送记录"))
        .effect = [](Shell &shell) { openMailLog(shell); };
    table.separator();
    table.add(QStringLiteral("Act_Envelop"), QStringLiteral("信封标签"), menu, QStringLiteral("工具-信封标签"))
        .needsRight(QStringLiteral("503"))
        .key(QKeySequence(Qt::Key_F9))
        .effect = [](Shell &shell) { openEnvelopes(shell.windowParent()); };
}
