#pragma once
#include <QDialog>

// A modal editor whose every way out ("关闭", Escape, the title bar) asks about a pending change
// first: mayClose() says whether the window may go.
class ClosingDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ClosingDialog(QWidget *parent = nullptr) : QDialog(parent) {}

    bool requestClose(); // "关闭": true when the window closed

protected:
    virtual bool mayClose() = 0;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    bool m_closing = false;
};
