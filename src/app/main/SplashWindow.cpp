/*
 * Shows the start-up picture as a frameless, always-on-top window sized to its pixmap, and blocks
 * the caller in a local event loop until the one-shot timer fires.
 */
#include "SplashWindow.h"
#include "Artwork.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>

TfrmSplash::TfrmSplash(QWidget *parent)
    : QLabel(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setPixmap(Artwork::splash());
    setFixedSize(pixmap().size());
    setAccessibleName(QStringLiteral("QXR 客户管理"));
    m_timer.setSingleShot(true);
}

void TfrmSplash::showAndWait(int waitMs)
{
    // With no primary screen, the window keeps its default position.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    show();
    repaint();
    QEventLoop loop;
    connect(&m_timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_timer.start(waitMs);
    loop.exec();
}
