#include "database/basadodb.h"
#include "database/fdzm3.h"
#include "database/msgcatalog.h"
#include "mainwindow/fmzhq701.h"
#include "platform/processinfo.h"
#include "platform/singleinstance.h"
#include "platform/startuptrace.h"
#include "platform/uihost.h"
#include "startup/bmmain.h"
#include "startup/setright.h"
#include "station/errlog.h"
#include "station/initglobal.h"
#include "station/station.h"

#include <QDir>

namespace {
fmZHQ701 *g_mainWindow = nullptr;
}

bool Main()
{
    bool shown = false;
    try {
        // 1. A second copy ends at once, silently. The first keeps the lock for its lifetime.
        static SingleInstance instance(ProcessInfo::exeName());
        if (!instance.tryAcquire())
            return false;
        qCDebug(lcStartup, "single-instance");

        // 2. The program folder is current.
        QDir::setCurrent(ProcessInfo::programFolder());

        // 3. Paths and display settings.
        InitGlobal(QStringLiteral("IDPARAM.INI"));
        qCDebug(lcStartup, "settings");

        // 4. The message catalogue; start-up goes on without it.
        InitMsgDB();
        qCDebug(lcStartup, "catalogue");

        // 5. The store database and its dialect; ends the program itself when there is none.
        InitGCNT();
        qCDebug(lcStartup, "store-connection");

        // 6. The point-of-sale parameters and schema checks.
        InitZM3();
        qCDebug(lcStartup, "checks");

        // 7. The main window, created but not shown yet.
        if (!g_mainWindow)
            g_mainWindow = new fmZHQ701;
        qCDebug(lcStartup, "window");

        // 8. Sign-on and rights; the window is touched only once every check has passed.
        if (!SetRight(ProcessInfo::exeName(), st().MsgBuf, g_mainWindow)) {
            // 9. Refused: the reason, then the catalogue's last line, and the end.
            st().MsgBuf = st().MsgBuf + QStringLiteral("\r\n") + LocalMsg(QStringLiteral("ProgStopRun"));
            ui().messageBox(st().MsgBuf, MsgIcon::Critical, MsgButtons::Ok);
            ui().endProgram(0);
        }
        qCDebug(lcStartup, "rights");

        // 10. Shown, not modal; the program lives on in its event handling.
        g_mainWindow->show();
        qCDebug(lcStartup, "shown");
        shown = true;
    } catch (const std::exception &e) {
        ErrReport(QStringLiteral("sub_Main"), e);
    }
    return shown;
}

fmZHQ701 *MainWindow()
{
    return g_mainWindow;
}

void resetStartupForTests()
{
    delete g_mainWindow;
    g_mainWindow = nullptr;
    CloseMsgDB();
    resetDatabaseForTests();
}
