/*
 * Starts an installed desktop calculator, calendar or system monitor, and falls back to the
 * program's own small window when no candidate is found or it fails to start. Lookup goes through
 * a replaceable Finder; when none is set, PATH is searched and the first candidate found wins. The
 * fallback windows are kept one per kind in function-local QPointer slots. A repeated request
 * shows and raises the existing window, and a destroyed one is built anew. The calculator and
 * calendar fallbacks are pinned on top at the left screen edge; the system information window
 * keeps the place the window system gives it.
 */
#include "DesktopTools.h"
#include "Calculator.h"

#include "db/Database.h"
#include "session/AppPaths.h"
#include "session/ServerFile.h"
#include "session/Session.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QFile>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QVBoxLayout>

namespace DesktopTools {

namespace {

// Process-wide lookup override, a function-local static so setProgramFinder may be called before
// the first open.
Finder &finder()
{
    static Finder f;
    return f;
}

QString find(const QStringList &candidates)
{
    // An installed finder alone decides; PATH is not searched as well.
    if (finder())
        return finder()(candidates);
    // Candidates are tried in list order, so earlier names win: with both kcalc and galculator
    // installed, kcalc is chosen.
    for (const QString &c : candidates) {
        const QString path = QStandardPaths::findExecutable(c);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

bool startProgram(const QStringList &candidates)
{
    const QString program = find(candidates);
    // A program that is found but fails to start counts as not started, so the caller shows its
    // own window.
    return !program.isEmpty() && QProcess::startDetached(program, {});
}

QString memoryText()
{
    // Linux-specific source. Without the file or a MemTotal line the text 未知 is returned.
    QFile f(QStringLiteral("/proc/meminfo"));
    if (f.open(QIODevice::ReadOnly)) {
        while (!f.atEnd()) {
            const QByteArray line = f.readLine();
            if (line.startsWith("MemTotal:")) {
                // After the 9-character label and trimming, the first space-separated field is the
                // kilobyte count. For example "MemTotal:   8192000 kB" gives 8192000 / 1024 = 8000
                // MB (integer division); a non-numeric field gives 0 MB.
                const qint64 kb = line.mid(9).trimmed().split(' ').value(0).toLongLong();
                return QStringLiteral("%1 MB").arg(kb / 1024);
            }
        }
    }
    return QStringLiteral("未知");
}

// Creates the window only when the slot is empty. A QPointer turns null when its window is
// destroyed, so the next call builds a new one with that call's parent.
template<typename W>
W *single(QPointer<W> &slot, QWidget *parent)
{
    if (!slot)
        slot = new W(parent);
    return slot;
}

class TfrmCalendar : public QDialog
{
public:
    explicit TfrmCalendar(QWidget *parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("frmCalendar"));
        setWindowTitle(QStringLiteral("tarnhol日历"));
        auto *cal = new QCalendarWidget(this);
        cal->setAccessibleName(QStringLiteral("日历"));
        cal->setGridVisible(true);
        auto *l = new QVBoxLayout(this);
        l->addWidget(cal);
    }
};

class TfrmSystemInfo : public QDialog
{
public:
    explicit TfrmSystemInfo(QWidget *parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("frmSystemInfo"));
        setWindowTitle(QStringLiteral("系统信息"));
        auto *form = new QFormLayout(this);
        auto row = [&](const QString &label, const QString &value) {
            auto *v = new QLabel(value, this);
            v->setTextInteractionFlags(Qt::TextSelectableByMouse);
            v->setAccessibleName(label);
            form->addRow(label + QStringLiteral("："), v);
        };
        row(QStringLiteral("操作系统"), QSysInfo::prettyProductName());
        row(QStringLiteral("内核"), QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion());
        row(QStringLiteral("处理器"), QStringLiteral("%1（%2 个）").arg(QSysInfo::currentCpuArchitecture()).arg(QThread::idealThreadCount()));
        row(QStringLiteral("内存"), memoryText());
        row(QStringLiteral("Qt 版本"), QString::fromLatin1(qVersion()));
        row(QStringLiteral("数据库"), Database::describe(ServerFile::readFirstLine(AppPaths::serverFile())));
        row(QStringLiteral("程序目录"), Session::appDir());
    }
};

} // namespace

void setProgramFinder(Finder f) { finder() = std::move(f); }

QStringList calculatorPrograms()
{
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("galculator"),
            QStringLiteral("mate-calc"), QStringLiteral("qalculate-gtk")};
}

QStringList calendarPrograms()
{
    return {QStringLiteral("gnome-calendar"), QStringLiteral("korganizer"), QStringLiteral("orage")};
}

QStringList systemInformationPrograms()
{
    return {QStringLiteral("gnome-system-monitor"), QStringLiteral("plasma-systemmonitor"), QStringLiteral("ksysguard"),
            QStringLiteral("mate-system-monitor"), QStringLiteral("xfce4-taskmanager")};
}

void placeAtLeftEdge(QWidget *w)
{
    // Changing a window flag on a visible widget hides it, which is why each caller calls show()
    // after placing.
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Falls back to the primary screen when the widget has none. With no screen at all the area is
    // an empty rect and the window moves to (0, 90).
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    w->move(area.left(), area.top() + 90);
}

QWidget *openCalculator(QWidget *parent)
{
    // A started desktop program ends the call with nullptr; the fallback window is neither created
    // nor shown.
    if (startProgram(calculatorPrograms()))
        return nullptr;
    // One slot per kind, shared by every caller for the life of the process.
    static QPointer<TfrmCalculator> window;
    QWidget *w = single(window, parent);
    placeAtLeftEdge(w);
    w->show();
    w->raise();
    return w;
}

QWidget *openCalendar(QWidget *parent)
{
    if (startProgram(calendarPrograms()))
        return nullptr;
    static QPointer<TfrmCalendar> window;
    QWidget *w = single(window, parent);
    placeAtLeftEdge(w);
    w->show();
    w->raise();
    return w;
}

QWidget *openSystemInformation(QWidget *parent)
{
    if (startProgram(systemInformationPrograms()))
        return nullptr;
    static QPointer<TfrmSystemInfo> window;
    QWidget *w = single(window, parent);
    w->show();
    w->raise();
    return w;
}

} // namespace DesktopTools
