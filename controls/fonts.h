#pragma once

#include <thread>

class QFont;
class QPaintDevice;
class QString;

// The screens name Windows faces (細明體, 新細明體, 標楷體, Times New Roman, Tahoma, Arial)
// that fontconfig does not know; map them onto the installed Arphic and DejaVu faces.
// Call once after the application object exists; calling again is harmless.
void InstallFontSubstitutes();

// The substitutes, and the program's Ming face (新細明體 12 pt) as the application font, so
// that a widget without a font of its own (system boxes, Qt's dialogs) draws Chinese in the
// Traditional Chinese face instead of a fallback fontconfig picks, which may have simplified
// shapes. Call before the first window is made.
void InstallProgramFont();

// A font of the installed faces standing in for family (those InstallFontSubstitutes maps it
// to), or of family itself where none does; needs no substitutes installed. It draws as
// QFont(family) does with them installed, but Qt finds its face at once: a family the font
// database does not hold costs a fallback search (a fontconfig sort, about 0.4 ms) for each
// script it draws.
QFont ScreenFont(const QString &family);

// font shrunk in steps of 0.5 pt until text fits room pixels on device, and never below 6 pt:
// the first step that fits, or the first at or under 6 pt. A font sized in pixels comes back
// as it is. Each size tried costs a font engine (about a millisecond), so it guesses the step
// from the width at font's own size and tries only the sizes near the guess.
QFont FitFontToWidth(const QFont &font, const QString &text, int room, const QPaintDevice &device);

// While it lives, fills the font database (fontconfig's list of every installed face) on a
// thread of its own, so that start-up steps needing no fonts run meanwhile; whoever asks for a
// font first waits for it, as the database is locked while it fills. Its end waits for the
// thread, so it must end before the application object. Without a GUI application, or when no
// thread can be started, it does nothing and the database fills when first asked.
class FontDatabaseFiller
{
public:
    FontDatabaseFiller();
    ~FontDatabaseFiller();
    FontDatabaseFiller(const FontDatabaseFiller &) = delete;
    FontDatabaseFiller &operator=(const FontDatabaseFiller &) = delete;

private:
    std::thread m_thread;
};
