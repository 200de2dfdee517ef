#pragma once
#include <QDate>
#include <QString>

// Process-wide session values. Empty at start, never saved. AppDir and FilesDir carry a
// trailing '/' so that paths are built by plain concatenation.
class Session
{
public:
    static QString currentUserId();
    static void setCurrentUserId(const QString &id);

    static QString appDir();
    static void setAppDir(const QString &dir); // also sets FilesDir
    static QString filesDir();

    static QString fileClipMode();     // "Cut" or "Copy"
    static void setFileClipMode(const QString &mode);
    static QString custPickTarget();   // which editor field receives a picked customer
    static void setCustPickTarget(const QString &target);
    static QString accountMode();      // "应收账款" or "应付账款"
    static void setAccountMode(const QString &mode);

    // "Today" for rules that depend on the date; tests pin it so they never depend on the clock.
    static QDate today();
    static void setTodayOverride(const QDate &date); // invalid date = use the clock

    static void reset();
};
