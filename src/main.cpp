#include "main/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qxr"));
    // No application display name: the platform would append it to every window and message
    // box title. The main window carries the program's name in its own title.
    Startup::installChinese(app);
    return Startup::run(app);
}
