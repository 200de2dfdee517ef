#include "main/Startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qxr"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvik客户管理QXR4.0"));
    return Startup::run(app);
}
