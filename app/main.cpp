#include "engine/settingsstore.h"
#include "platform/qt/messageboxhook.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InstallQtMessageBoxHook();

    CSettingsStore settings;
    SetSettingsStore(&settings);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tavrick"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
