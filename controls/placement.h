#pragma once

class QWidget;

// Window placement in twips of the whole screen; 375 twips are kept clear for a task bar.
// PlaceAtCentre: left = (screen width - window width) / 2, top = (screen height - window height - 375) / 2.
void PlaceAtCentre(QWidget *window);
// PlaceAtBottomRight: left = screen width - window width, top = screen height - window height - 375.
void PlaceAtBottomRight(QWidget *window);

// The window a modal window belongs to: an open modal one, else the active window, else the
// first visible top-level window (without a window manager the active window can be lost).
QWidget *ModalOwner();

// Without a window manager a window has no frame, and a box drawn in the window's grey blends
// into the window behind it. Makes window draw a dark line and a raised panel edge on its own
// rim, three pixels wide, under any frame a window manager adds; its children keep clear of it.
void DrawOwnFrame(QWidget *window);
