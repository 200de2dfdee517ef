#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// "数据升级中，请稍候...": shown while the upgrade runs; no border icons, always on top.
class TfrmUpdate : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUpdate(QWidget *parent = nullptr);

    static QString text(); // caption and label alike
};

// "软件升级...": brings a database of the previous major version up to date. The window stays
// open after an upgrade; running it again changes nothing.
class TfrmUpdate1 : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmUpdate1(QWidget *parent = nullptr);

    // Shows the window modally; the caller has written the opening log line.
    static void open(QWidget *parent);

    static QString noteText();
    static QString doneText(); // "数据升级完成！"

    QPushButton *upgradeButton() const { return m_upgrade; }
    QPushButton *closeButton() const { return m_close; }
    TfrmUpdate *progress() const { return m_progress; }

    // "升级": true when the upgrade ran to its completion note.
    bool upgrade();

private:
    QPushButton *m_upgrade;
    QPushButton *m_close;
    TfrmUpdate *m_progress;
};
