#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include "controls/fonts.h"
#include "support/screenwalk.h"
#include "support/textsfit.h"

namespace {
// The screens of the store's terminals. The program runs once per screen, each run on an
// offscreen screen of that size (the platform's configuration file).
const char *const kScreens[] = {"1280x1024", "1024x768"};
const char *const kScreenVar = "ZHQ_TEXTSFIT_SCREEN";
}

// Every text the program shows fits its control in the Ming face, on both screens of the
// store's terminals, over the walk of every screen: sheets with names up to the longest the
// database holds, every dialog twice, the boxes with the program's longest texts.
class TestTextsFit : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QStringList m_found;
    ScreenWalk m_walk{[this](const QString &where, QWidget *window, const QSet<QString> &eliding) {
        for (const QString &misfit : TextsThatDoNotFit(window, eliding))
            m_found << where + QStringLiteral(": ") + misfit;
    }};

    void report(const QString &error)
    {
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QStringList found = std::exchange(m_found, {});
        QVERIFY2(found.isEmpty(), qPrintable(u'\n' + found.join(u'\n')));
    }

private slots:
    void initTestCase()
    {
        const QString screen = qEnvironmentVariable(kScreenVar);
        QVERIFY2(!screen.isEmpty(), "runs under its own main");
        const QSize size = QGuiApplication::primaryScreen()->size();
        QCOMPARE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), screen);
        const QString error = m_walk.setUp(m_dir.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void mainWindowPages() { report(m_walk.pages()); }
    void dialogsTwice()
    {
        for (int use = 1; use <= 2; ++use)
            report(m_walk.dialogs(use));
    }
    void boxesTwice()
    {
        for (int use = 1; use <= 2; ++use)
            report(m_walk.boxes(use));
    }
    void previews() { report(m_walk.previews()); }
    void fileDialogAndCheckWindowTwice()
    {
        for (int use = 1; use <= 2; ++use)
            report(m_walk.deliveryCheck(use));
    }
};

// Runs the tests once per screen of the store's terminals, each in a process of its own.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kScreenVar)) {
        QApplication app(argc, argv);
        InstallProgramFont();   // as the program's own start does
        TestTextsFit test;
        return QTest::qExec(&test, argc, argv);
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    int failed = 0;
    for (const char *screen : kScreens) {
        const QStringList wh = QString::fromLatin1(screen).split(u'x');
        const QString config = dir.filePath(QString::fromLatin1(screen) + QStringLiteral(".json"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(QStringLiteral(R"({"screens":[{"name":"terminal","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":96}]})")
                    .arg(wh[0], wh[1])
                    .toUtf8());
        f.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
        env.insert(QString::fromLatin1(kScreenVar), QString::fromLatin1(screen));
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        std::printf("screen %s\n", screen);
        std::fflush(stdout);
        run.start(QCoreApplication::applicationFilePath(), app.arguments().mid(1));
        if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
            ++failed;
    }
    return failed;
}

#include "tst_flow_textsfit.moc"
