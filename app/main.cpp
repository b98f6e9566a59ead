#include <QApplication>
#include <QTimer>

#include "controls/fonts.h"
#include "dialogs/qtuihost.h"
#include "mainwindow/fmzhq701.h"
#include "platform/sessionbus.h"
#include "platform/startuptrace.h"
#include "platform/uihost.h"
#include "platform/zhqerror.h"
#include "startup/allocator.h"
#include "startup/bmmain.h"
#include "startup/startupprobe.h"

namespace {
// ZHQ_SCREENSHOT=<file.png>: once the main window has shown and painted, save a picture of
// it and leave (the demo and its checks run without anyone at the screen).
void scheduleScreenshot(QApplication &app)
{
    const QString shot = qEnvironmentVariable("ZHQ_SCREENSHOT");
    if (shot.isEmpty())
        return;
    QTimer::singleShot(1500, &app, [shot, &app] {
        int code = 1;
        if (fmZHQ701 *w = MainWindow())
            code = w->grab().save(shot, "PNG") ? 0 : 1;
        app.exit(code);
    });
}
}

int main(int argc, char *argv[])
{
    SetUpAllocator();
    InstallStartupTrace();
    qCDebug(lcStartup, "main");
    DisableUnreachableSessionBus();
    QApplication app(argc, argv);
    qCDebug(lcStartup, "application");
    InstallFirstPaintProbe(QStringLiteral("fmZHQ701"));
    InstallProgramFont();
    // Start-up reads files and the store database before the window first needs fonts. Started
    // this early, the filling is over before the window is built. Declared after the
    // application, it waits for its thread before the application goes; ending the program
    // (endProgram) comes after a message box, which has already waited for the filling.
    const FontDatabaseFiller fontDatabase;
    qCDebug(lcStartup, "font");
    // Qt's own texts (standard buttons, dialogs) in Chinese; English when not installed.
    QtUiHost::installTranslations();
    qCDebug(lcStartup, "translations");
    setUiHost(new QtUiHost);
    try {
        if (!Main())
            return 0;
        scheduleScreenshot(app);
        return app.exec();
    } catch (const ProgramEnded &end) {
        // Only a host that does not exit by itself gets here.
        return end.code;
    }
}
