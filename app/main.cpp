// Tavrick, the program at the timing desk. The working directory is the data root; the
// settings live in "tavrick.QSX" next to the program.

#include "platform/qt/filechooserhook.h"
#include "platform/qt/latin1input.h"
#include "platform/qt/messageboxhook.h"
#include "ui/main/programstart.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    InstallQtMessageBoxHook();
    InstallQtFileChooserHook();
    Latin1InputGuard::Install(application);
    return RunTavrick();
}
