#pragma once
#include <QObject>

// Tells whoever shows commands (the main window) that the logged-in user's rights were
// reloaded, so enabling is re-evaluated at once instead of waiting for the next idle tick.
class RightsNotifier : public QObject
{
    Q_OBJECT
public:
    static RightsNotifier *instance();

signals:
    void changed();

private:
    RightsNotifier() = default;
};
