#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

// Reading the program's window from a screenshot, by the solid colours of
// the shipped theme.

struct ColourRun {
    int x;      // first pixel
    int length; // pixels
    QRgb colour;
};

// The runs of at least minLength pixels of row y (from x0 to x1) whose colour
// is one of `colours`.
QList<ColourRun> colourRuns(const QImage& image, int y, int x0, int x1, const QList<QRgb>& colours, int minLength);

// The disk entries of the strip under the title bar of the window at
// `window`: one run per entry, left to right, in its background colour.
QList<ColourRun> diskEntries(const QImage& image, const QRect& window, int* entryTop = nullptr);

// The colour of each plug-in tab on the window's left side, top to bottom.
QList<QRgb> tabColours(const QImage& image, const QRect& window);
// The rectangles of the tabs.
QList<QRect> tabRects(const QImage& image, const QRect& window);

// Pixels of `area` whose colour differs from `background`.
int pixelsOtherThan(const QImage& image, const QRect& area, QRgb background);

// Colours of the theme.
const QRgb kEntryNormal = 0xFF30343D;
const QRgb kEntrySelected = 0xFFC80F23;
const QRgb kEntryDeselected = 0xFFD6E0EA; // rgb(214, 224, 234)
const QRgb kTabNormal = 0xFF3A4150;
const QRgb kTabHover = 0xFF4E5A70;
const QRgb kTabSelected = 0xFFC80F23;
const QRgb kTabDisabled = 0xFF2F333C;
