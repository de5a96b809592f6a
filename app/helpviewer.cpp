/*
 * A dialog holding a text browser that shows one local help page and follows only anchors within
 * it.
 */
#include "helpviewer.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

HelpViewer::HelpViewer(QWidget* parent)
    : QDialog(parent)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(tr("Morvik Help"));
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    // Only anchors of the page itself are followed: another page would
    // leave the viewer blank, and nothing is handed to other programs.
    m_browser->setOpenExternalLinks(false);
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // A link counts as in-page when it is relative or, with its fragment removed, equals the
        // shown page; for example "#install" scrolls there, while a link without a fragment does
        // nothing.
        if (link.hasFragment() && (link.isRelative() || link.adjusted(QUrl::RemoveFragment) == m_browser->source()))
            m_browser->scrollToAnchor(link.fragment());
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(860, 640);
}

bool HelpViewer::showPage(const QString& path)
{
    const QFileInfo page(path);
    if (!page.isReadable())
        return false;
    // The page's folder is the search path, so its relative images resolve.
    m_browser->setSearchPaths({page.absolutePath()});
    m_browser->setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
    // A page that loads to no text counts as failed.
    return !m_browser->toPlainText().isEmpty();
}
