#pragma once

class QObject;

// Thread function (see Thread) that opens the help page in the browser,
// started on its own so that the program neither waits for the browser nor
// ends it. Without the browser the page opens in the program's own help
// window (MainWindow::showHelpViewer).
void OpenHelpDoc(QObject* window);
