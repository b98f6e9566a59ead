/*
 * Converts between twips and pixels and turns Windows colour values into QColor. The DPI is read
 * from the primary screen at each call, so a stored pixel value does not follow a later change of
 * screen.
 */
#include "controls/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {
double dpiX()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

double dpiY()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}
}

int TwipsToPixelsX(int twips)
{
    // Rounds to the nearest pixel, so a round trip can drift: at 96 DPI 100 twips give 7 pixels,
    // which convert back to 105.
    return int(std::lround(twips * dpiX() / 1440.0));
}

int TwipsToPixelsY(int twips)
{
    return int(std::lround(twips * dpiY() / 1440.0));
}

int PixelsToTwipsX(int pixels)
{
    return int(std::lround(pixels * 1440.0 / dpiX()));
}

int PixelsToTwipsY(int pixels)
{
    return int(std::lround(pixels * 1440.0 / dpiY()));
}

QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width), TwipsToPixelsY(height));
}

double PixelsPerTwipX()
{
    return dpiX() / 1440.0;
}

double PixelsPerTwipY()
{
    return dpiY() / 1440.0;
}

QColor WinColor(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
