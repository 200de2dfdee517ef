#pragma once
#include <QList>
#include <QString>

// The fixed catalogue of right codes. A user holds a code when tblUserRight has a row for it;
// the row's flags qualify the commands inside the windows. The editor label and the main-window
// command a code enables differ for several analysis codes; both are kept here as data.
namespace RightFlag {
enum Flag : unsigned {
    None = 0,
    Insert = 1,
    Modify = 2,
    Delete = 4,
    Query = 8,
    Print = 16,
    All = Insert | Modify | Delete | Query | Print,
};
}

struct RightEntry {
    QString code;            // "301"
    QString label;           // check box caption in the rights editor
    QString page;            // editor page
    unsigned flags;          // RightFlag bits the editor offers for the code
    QString enablesCommand;  // caption of the main-window command it enables; empty = none
    bool shownInEditor;      // 414 and 502 have hidden boxes
    bool savedByEditor;      // 502 is neither loaded nor saved
};

namespace RightCatalogue {

const QList<RightEntry> &entries();       // in editor order 101-108, 201-212, 301-307, 401-414, 501-503
const RightEntry *find(const QString &code);
QStringList pages();                      // "系统设置", "基础资料", "客户业务管理", "图表分析", "工具"
// The code whose holding enables a main-window command; empty when no code does.
QString codeForCommand(const QString &commandCaption);

} // namespace RightCatalogue
