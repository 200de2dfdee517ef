#pragma once
#include <QLabel>
#include <QTimer>

// The start-up picture: frameless, centred, shown for at least waitMs.
class TfrmSplash : public QLabel
{
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
    // Shows the window, paints it at once, then processes events until the one-shot timer fired.
    void showAndWait(int waitMs = 1000);

private:
    QTimer m_timer;
};
