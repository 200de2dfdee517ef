#pragma once
#include <QList>
#include <QString>

class RecordForm;
class RecordSet;
class QWidget;

// The read-only customer page of the contact, schedule and operation editors: the fields of one
// customer row in the order given, "发送邮件" beside Email and "打开..." beside HomePage.
namespace CustomerCard {

struct Field {
    const char *column;
    QString label;
    bool wide = false;
    QString hint = {}; // a note after the value
};

// The fields the operation editors show.
QList<Field> operationFields();

// A page showing customer's current row; form receives the page's record form when asked for.
QWidget *build(RecordSet *customer, const QList<Field> &fields, QWidget *parent, RecordForm **form = nullptr);

} // namespace CustomerCard
