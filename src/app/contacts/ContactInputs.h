#pragma once
#include "form/FormInput.h"

class FormGrid;
class RecordForm;

// The contact inputs both contact windows show, added to their record form (Enter order) and
// laid out on their grid. The customer row between the head and the details is each window's own.
namespace ContactInputs {

// The modal window spells some labels with wide spaces and calls HomeAddress "详细地址：".
enum class Labels { Editor, Dialog };

// An input for column on form, placed on grid.
FormInput *add(RecordForm *form, FormGrid &grid, const QString &column, const QString &label,
               FormInput::Kind kind, bool wide = false);

// "联系人代码：", "联系人姓名：", "是否主要联系人"; returns the last.
FormInput *addHead(RecordForm *form, FormGrid &grid);

// "称呼" to "备注", with "发送邮件" beside the e-mail address and "打开..." beside the home page.
void addDetails(RecordForm *form, FormGrid &grid, Labels labels);

} // namespace ContactInputs
