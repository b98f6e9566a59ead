#include "fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include <system_error>

void InstallFontSubstitutes()
{
    const QString ming = QStringLiteral("AR PL UMing TW");
    const QString kai = QStringLiteral("AR PL UKai TW");
    for (const char *name : {"細明體", "新細明體", "MingLiU", "PMingLiU"})
        QFont::insertSubstitution(QString::fromUtf8(name), ming);
    for (const char *name : {"標楷體", "DFKai-SB"})
        QFont::insertSubstitution(QString::fromUtf8(name), kai);
    // Latin faces first, the Ming face behind them for the Chinese text these faces carry.
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"), {QStringLiteral("DejaVu Serif"), ming});
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans"), ming});
    QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("DejaVu Sans"), ming});
}

void InstallProgramFont()
{
    InstallFontSubstitutes();
    QFont ming(QStringLiteral("新細明體"));
    ming.setPointSizeF(12);
    QApplication::setFont(ming);
}

FontDatabaseFiller::FontDatabaseFiller()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    try {
        m_thread = std::thread([] { (void)QFontDatabase::families(); });
    } catch (const std::system_error &) {
        // Only a little slower: the window fills it.
    }
}

FontDatabaseFiller::~FontDatabaseFiller()
{
    if (m_thread.joinable())
        m_thread.join();
}
