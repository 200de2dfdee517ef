#pragma once
#include <QStringList>

// qxr-cli print TEMPLATE --out FILE.pdf [--master KEY] [--date yyyy-MM-dd]
// Prints one print-catalogue entry (by id or template name, e.g. frCustomers) from the
// database named by Server.txt into a PDF, without a window. Needs a QGuiApplication for the
// fonts: the dispatcher creates one for this command, with QT_QPA_PLATFORM defaulting to
// "offscreen" so that no display is needed. args: the arguments after "print".
int runPrintCommand(const QStringList &args);
