#include "controls/fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QStringList>

#include <cmath>
#include <system_error>

namespace {
// The faces standing in for each Windows face the screens and reports name, spelt as the
// font database spells them (Qt keeps its substitutions in lower case).
const QList<std::pair<QString, QStringList>> &standIns()
{
    static const QList<std::pair<QString, QStringList>> table = [] {
        const QString ming = QStringLiteral("AR PL UMing TW");
        const QString kai = QStringLiteral("AR PL UKai TW");
        QList<std::pair<QString, QStringList>> t;
        for (const char *name : {"細明體", "新細明體", "MingLiU", "PMingLiU"})
            t.append({QString::fromUtf8(name), {ming}});
        for (const char *name : {"標楷體", "DFKai-SB"})
            t.append({QString::fromUtf8(name), {kai}});
        // Latin faces first, the Ming face behind them for the Chinese text these faces carry.
        t.append({QStringLiteral("Times New Roman"), {QStringLiteral("DejaVu Serif"), ming}});
        t.append({QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans"), ming}});
        t.append({QStringLiteral("Arial"), {QStringLiteral("DejaVu Sans"), ming}});
        return t;
    }();
    return table;
}
} // namespace

void InstallFontSubstitutes()
{
    for (const auto &[name, faces] : standIns())
        QFont::insertSubstitutions(name, faces);
}

QFont ScreenFont(const QString &family)
{
    QFont font(family);
    for (const auto &[name, faces] : standIns())
        if (name.compare(family, Qt::CaseInsensitive) == 0)
            font.setFamilies(faces);
    return font;
}

void InstallProgramFont()
{
    InstallFontSubstitutes();
    QFont ming = ScreenFont(QStringLiteral("新細明體"));
    ming.setPointSizeF(12);
    QApplication::setFont(ming);
}

QFont FitFontToWidth(const QFont &font, const QString &text, int room, const QPaintDevice &device)
{
    const qreal start = font.pointSizeF();
    const auto sized = [&](int step) {
        QFont f = font;
        f.setPointSizeF(start - 0.5 * step);
        return f;
    };
    const auto floorReached = [&](int step) { return start - 0.5 * step <= 6; };
    const auto width = [&](int step) { return QFontMetrics(sized(step), &device).horizontalAdvance(text); };
    const auto fits = [&](int step) { return floorReached(step) || width(step) <= room; };
    if (floorReached(0))
        return font;
    if (width(0) <= room)
        return font;

    // Advances follow the pixel size the point size rounds to, so the width at each step is
    // foreseeable: to a 64th of a pixel a character with design metrics, to half a pixel a
    // character with hinted ones, which are whole pixels.
    const qreal exactWidth = QFontMetricsF(font, &device).horizontalAdvance(text);
    const qreal dpi = device.logicalDpiY();
    // Rounded as Qt rounds it: to hundredths first, so 12.496 px is 13.
    const auto pixels = [&](int step) {
        return std::max<qreal>(1, std::round(std::floor((start - 0.5 * step) * dpi / 72 * 100 + 0.5) / 100));
    };
    const auto foreseen = [&](int step) { return exactWidth * pixels(step) / pixels(0); };
    const bool hinted = exactWidth == std::floor(exactWidth);
    const qreal doubt = 1 + text.size() * (hinted ? 0.5 : 1.0 / 64);
    int step = 1;
    while (!floorReached(step) && foreseen(step) > room)
        ++step;
    // From the guess, down to the first step that fits; then up while the step above it fits
    // too, where the foresight was near enough to be wrong.
    while (!fits(step))
        ++step;
    while (step > 1 && foreseen(step - 1) <= room + doubt && fits(step - 1))
        --step;
    return sized(step);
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
