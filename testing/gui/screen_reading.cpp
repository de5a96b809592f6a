/*
 * Finds the window's parts in a screenshot by scanning rows for long runs of the theme's solid
 * colours. colourRuns is the primitive that the other functions build on. diskEntries finds the
 * first row under the title bar that holds an entry run. tabRects begins scanning 50 rows below
 * that row, and tabColours samples each tab it finds. The window rectangle is given in the
 * screenshot's own pixel coordinates.
 */
#include "screen_reading.h"

namespace {

const int kTitleBarHeight = 30;
const int kEntryMinWidth = 100;
const int kTabWidth = 150;
const int kTabHeight = 30;
const int kTabSampleInset = 8; // left of the centred tab text

QRgb pixelAt(const QImage& image, int x, int y)
{
    // Pixels outside the image read as 0, whose zero alpha matches none of the opaque theme
    // colours. Inside the image, alpha is forced to FF so that comparisons ignore it.
    if (!image.valid(x, y))
        return 0;
    return image.pixel(x, y) | 0xFF000000;
}

} // namespace

QList<ColourRun> colourRuns(const QImage& image, int y, int x0, int x1, const QList<QRgb>& colours, int minLength)
{
    QList<ColourRun> runs;
    int x = x0;
    while (x < x1) {
        const QRgb colour = pixelAt(image, x, y);
        int end = x + 1;
        // The run grows while the colour stays the same, so each pixel is read once, and runs of
        // unwanted colours are skipped whole.
        while (end < x1 && pixelAt(image, end, y) == colour)
            ++end;
        if (colours.contains(colour) && end - x >= minLength)
            runs << ColourRun{x, end - x, colour};
        x = end;
    }
    return runs;
}

QList<ColourRun> diskEntries(const QImage& image, const QRect& window, int* entryTop)
{
    const QList<QRgb> colours{kEntryNormal, kEntrySelected, kEntryDeselected};
    // The first row below the title bar that crosses an entry is the entries'
    // top row; one row lower is still background only.
    for (int y = window.top() + kTitleBarHeight; y < window.top() + kTitleBarHeight + 60; ++y) {
        if (colourRuns(image, y, window.left(), window.right(), colours, kEntryMinWidth).isEmpty())
            continue;
        if (entryTop != nullptr)
            *entryTop = y;
        return colourRuns(image, y + 1, window.left(), window.right(), colours, kEntryMinWidth);
    }
    return QList<ColourRun>();
}

QList<QRect> tabRects(const QImage& image, const QRect& window)
{
    const QList<QRgb> colours{kTabNormal, kTabHover, kTabSelected, kTabDisabled};
    int strip = 0;
    diskEntries(image, window, &strip);
    QList<QRect> tabs;
    // Tabs are filled rectangles of 149 x 29 in one column on the left.
    for (int y = strip + 50; y < window.bottom() - kTabHeight; ++y) {
        // Only the left column is searched, up to 20 pixels past a tab's width, and a run as short
        // as 140 pixels still counts as a tab.
        const QList<ColourRun> runs =
            colourRuns(image, y, window.left(), window.left() + kTabWidth + 20, colours, kTabWidth - 10);
        if (runs.isEmpty())
            continue;
        tabs << QRect(runs.first().x, y, runs.first().length, kTabHeight - 1);
        // Skips the rest of the tab, so that one tab gives one rectangle; together with the loop's
        // ++y, the scan moves 30 rows down.
        y += kTabHeight - 1;
    }
    return tabs;
}

QList<QRgb> tabColours(const QImage& image, const QRect& window)
{
    QList<QRgb> colours;
    for (const QRect& tab : tabRects(image, window))
        colours << pixelAt(image, tab.left() + kTabSampleInset, tab.center().y());
    return colours;
}

int pixelsOtherThan(const QImage& image, const QRect& area, QRgb background)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (pixelAt(image, x, y) != (background | 0xFF000000))
                ++count;
    return count;
}
