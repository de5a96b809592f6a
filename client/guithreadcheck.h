#pragma once

// A blocking call to the service waits until the service answers; made on
// the GUI thread, a busy service would freeze every window. The client
// library checks each such call with this function (`call` names it).
// Builds with the tests (MORVIK_FAIL_ON_GUI_THREAD_CALLS) end the process
// with a fatal message, so that the GUI tests catch the mistake; other builds
// log it as a critical message and go on.
void checkNotOnGuiThread(const char* call);

// True on the main thread of a process whose application object is a
// QGuiApplication (or QApplication); false in programs without windows.
bool onGuiThread();
