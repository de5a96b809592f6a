#pragma once

#include <QDialog>

class QTextBrowser;

// The help page in a window of the program itself, for machines without
// the browser: links inside the page move within it, links to other pages
// open nothing. Not modal, so the main window stays usable beside it.
class HelpViewer : public QDialog
{
    Q_OBJECT
public:
    explicit HelpViewer(QWidget* parent = nullptr);

    // Shows the page at `path` (an HTML file); false when it cannot be read.
    bool showPage(const QString& path);
    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};
