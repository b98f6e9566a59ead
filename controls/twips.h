#pragma once
#include <QColor>
#include <QRect>

// Screen positions and sizes are kept in twips (1440 to the inch) and turned into pixels
// with the screen's logical DPI (96 when there is no screen).
int TwipsToPixelsX(int twips);
int TwipsToPixelsY(int twips);
int PixelsToTwipsX(int pixels);
int PixelsToTwipsY(int pixels);
QRect TwipsRect(int left, int top, int width, int height);
// Pixels per twip on the primary screen, for conversions that carry a zoom factor.
double PixelsPerTwipX();
double PixelsPerTwipY();

// A Windows colour value &H00BBGGRR& as a QColor.
QColor WinColor(quint32 bgr);

// The least width and height, in pixels, of a control a finger uses.
inline constexpr int kFingerPixels = 48;
