// zhq701-signon: signs a user on where the store has no menu program of its own, then starts
// ZHQ701 beside it with the menu's hand-over. The menu database is the one the station set-up
// recorded (see RecordedMenuConnection).
#include <QApplication>

#include "controls/fonts.h"
#include "database/menuusers.h"
#include "dialogs/frmsignon.h"
#include "dialogs/qtuihost.h"
#include "platform/sessionbus.h"
#include "platform/settingsstore.h"
#include "platform/uihost.h"
#include "platform/zhqerror.h"
#include "station/initglobal.h"

int main(int argc, char *argv[])
{
    DisableUnreachableSessionBus();
    QApplication app(argc, argv);
    InstallProgramFont();
    const FontDatabaseFiller fontDatabase;
    QtUiHost::installTranslations();
    setUiHost(new QtUiHost);
    try {
        // The station's paths, scrambling key and run log (LOG/zhq701-signon.LOG).
        InitGlobal(QStringLiteral("IDPARAM.INI"));
        QString apid = SettingsStore::get(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("APID"));
        if (apid.isEmpty())
            apid = QStringLiteral("ZM");
        frmSignOn window;
        if (!window.load(RecordedMenuConnection(apid)))
            return 1;
        window.exec();
        return window.outcome() == frmSignOn::Outcome::Refused ? 1 : 0;
    } catch (const ProgramEnded &end) {
        return end.code;
    }
}
