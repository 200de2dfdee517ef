/*
 * Builds the upgrade window and its wait dialog. TfrmUpdate1 creates one hidden TfrmUpdate as its
 * child. Its 升级 button shows that dialog, flushes painting, runs the database upgrade inside
 * CommandRunner::guarded, and reports completion only on success. TfrmUpdate1::open runs a window
 * that lives on the stack, so the window and every child, the wait dialog included, are destroyed
 * when exec returns.
 */
#include "UpgradeWindow.h"

#include "CommandRunner.h"
#include "Prompter.h"
#include "maintenance/DataUpgrade.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

// One string serves as both the window caption and the label, so the two cannot drift apart.
QString TfrmUpdate::text() { return QStringLiteral("数据升级中，请稍候..."); }

TfrmUpdate::TfrmUpdate(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmUpdate"));
    setWindowTitle(text());
    auto *label = new QLabel(text(), this);
    label->setObjectName(QStringLiteral("lblWait"));
    label->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 20);
    layout->addWidget(label);
    // Fixed only after the layout holds the label, so sizeHint already counts the label plus the
    // 32/20 margins and the wait box cannot be resized.
    setFixedSize(sizeHint());
}

QString TfrmUpdate1::noteText()
{
    return QStringLiteral("使用QXR 3.0及以前版本的用户，请使用本功能升级数据库，\n"
                          "按“升级”按钮进行数据更新！");
}

QString TfrmUpdate1::doneText() { return QStringLiteral("数据升级完成！"); }

TfrmUpdate1::TfrmUpdate1(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUpdate1"));
    setWindowTitle(QStringLiteral("软件升级..."));
    setModal(true);

    auto *note = new QLabel(noteText(), this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    m_upgrade = new QPushButton(QStringLiteral("升级"), this);
    m_upgrade->setObjectName(QStringLiteral("btnUpdate"));
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("btnClose"));
    // A QDialog stays a separate top-level window even with a parent, so it never appears inside
    // this layout. It stays hidden until upgrade calls show.
    m_progress = new TfrmUpdate(this);

    connect(m_upgrade, &QPushButton::clicked, this, [this] { upgrade(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_upgrade);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(note, 1);
    layout->addLayout(buttons);
    resize(420, 180);
    m_upgrade->setDefault(true);
}

// exec blocks until the window closes, through 关闭 or otherwise, and then the stack object goes
// away with all of its children.
void TfrmUpdate1::open(QWidget *parent)
{
    TfrmUpdate1 window(parent);
    window.exec();
}

bool TfrmUpdate1::upgrade()
{
    // raise keeps the wait box above this modal window before the blocking work starts.
    m_progress->show();
    m_progress->raise();
    // Painted before the database work blocks the thread.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Hidden before any message, the error message included.
    const bool ok = CommandRunner::guarded(this, [this] {
        // qScopeGuard runs both when the lambda returns and when it unwinds, so the wait box is
        // gone on the failing path as well as the normal one.
        const auto hide = qScopeGuard([this] { m_progress->hide(); });
        DataUpgrade::grantAdministratorServerRight();
    });
    // The completion note appears only when guarded reports success. A failure returns false with
    // no note.
    if (ok)
        Prompter::info(this, doneText());
    return ok;
}
