#pragma once
#include <QWidget>
#include <functional>

class CommandBar;
class QPushButton;
class RecordForm;
class RecordSet;

// The customer's own inputs, in the Enter order of both customer editors, with the buttons
// "查重", "发送邮件" and "打开..." beside their inputs. Bound to one customer dataset.
class CustomerForm : public QWidget
{
    Q_OBJECT
public:
    // quick: the quick editor's wording ("联系电话：" for the company telephone too).
    CustomerForm(RecordSet *customers, bool quick, QWidget *parent = nullptr);

    RecordForm *form() const { return m_form; }
    RecordSet *records() const;
    QPushButton *checkButton() const { return m_check; }
    QPushButton *mailButton() const { return m_mail; }
    QPushButton *homeButton() const { return m_home; }

    bool countryIsChina() const;  // the text shown in the country input
    // The region input follows the country shown; a disabled region keeps its value.
    void updateRegion();
    void setRegionEnabled(bool on);
    bool isRegionEnabled() const;
    void focusCode();
    QString shownCode() const;

    // "新增", "保存" and "删除" of a customer editor on bar (right 301); afterAppend runs once
    // "新增" has appended. Enter in the last input goes to "保存".
    void addRecordCommands(CommandBar *bar, QWidget *window, const std::function<void()> &afterAppend);

signals:
    void countryEdited();

private:
    // "保存" of a new customer that shares its name or a number with stored ones asks first;
    // false keeps it pending.
    bool confirmNotDuplicate();

    RecordForm *m_form;
    QPushButton *m_check;
    QPushButton *m_mail;
    QPushButton *m_home;
};
