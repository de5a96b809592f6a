#pragma once

// Whether Qt has a display to open the window on: DISPLAY or WAYLAND_DISPLAY
// set and not empty, or a platform chosen by QT_QPA_PLATFORM or by a
// -platform argument. Without one, QApplication aborts the program.
bool hasDisplay(int argc, const char* const* argv);
