#include "Startup.h"

#include <QApplication>

namespace Startup {
int run(QApplication &app)
{
    // Filled in with the splash, data module, login and main window.
    return app.exec();
}
}
