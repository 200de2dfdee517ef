#pragma once
#include "search/SearchIndex.h"

class QBoxLayout;
class SearchBox;
class TfrmMain;

// The search box in the main window and what a result opens.
namespace SearchOpener {

// Adds the box to the top row and gives it Ctrl+F.
SearchBox *install(TfrmMain &main, QBoxLayout *topRow);

// Opens a record the way the user would: the list command of its kind (its log line, its right,
// the owner rule and the file area as that command does them), the record made current there,
// then the list's "修改" (its own log line and the Modify flag). Without Modify the list stays
// on the record. False when the command is not allowed or the record is not in the list (deleted
// meanwhile, or no longer the user's); the status bar then says so.
bool open(TfrmMain &main, SearchIndex::Kind kind, const QString &code);

QString notFoundMessage(); // "未找到该记录：可能已被删除，或已不属于您。"

} // namespace SearchOpener
