#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::fputs("usage: qxr-cli [--home DIR] COMMAND ...\n", stderr);
    return 2;
}
