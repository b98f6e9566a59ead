#include <QApplication>
#include <QTimer>

#include "allocator.h"
#include "bmmain.h"
#include "fmzhq701.h"
#include "fonts.h"
#include "startupprobe.h"
#include "qtuihost.h"
#include "sessionbus.h"
#include "uihost.h"
#include "zhqerror.h"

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
    StartupTrace("main");
    DisableUnreachableSessionBus();
    QApplication app(argc, argv);
    StartupTrace("application");
    InstallFirstPaintProbe(QStringLiteral("fmZHQ701"));
    InstallProgramFont();
    // Start-up reads files and the store database before the window first needs fonts. Started
    // this early, the filling is over before the window is built. Declared after the
    // application, it waits for its thread before the application goes; ending the program
    // (endProgram) comes after a message box, which has already waited for the filling.
    const FontDatabaseFiller fontDatabase;
    StartupTrace("font");
    // Qt's own texts (standard buttons, dialogs) in Chinese; English when not installed.
    QtUiHost::installTranslations();
    StartupTrace("translations");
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
