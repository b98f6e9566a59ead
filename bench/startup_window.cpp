// The floor of bench_startup: the plainest Qt window the program's start-up could be, a
// QWidget in the program's Ming face with a line of Traditional Chinese, the main window's
// size, timed by the same first-paint probe. It takes the program's session-bus guard too:
// the ratio is to measure the program, not how far the machine's D-Bus set-up is from it.
#include "platform/sessionbus.h"
#include "platform/startuptrace.h"
#include "startup/startupprobe.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    InstallStartupTrace();
    qCDebug(lcStartup, "main");
    DisableUnreachableSessionBus();
    QApplication app(argc, argv);
    qCDebug(lcStartup, "application");
    InstallFirstPaintProbe(QStringLiteral("bareWindow"));
    QApplication::setFont(QFont(QStringLiteral("AR PL UMing TW"), 12));

    QWidget window;
    window.setObjectName(QStringLiteral("bareWindow"));
    window.setWindowTitle(QStringLiteral("總部進貨入庫作業"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("總部進貨入庫作業"), &window));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.setGeometry(screen->availableGeometry());
    window.show();
    qCDebug(lcStartup, "shown");
    return app.exec();
}
