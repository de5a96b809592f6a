/*
 * Small lookups over DiskListWidget::entries() that let a test ask, by device name, which entries
 * exist, which are selected and what colour an entry's background is. Names come back in list
 * order.
 */
#pragma once

#include "box_answer.h"
#include "disklistwidget.h"
#include "disktabwidget.h"
#include "mystylemessagebox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPluginLoader>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Helpers of the tests that drive the main window in the test process.

inline QStringList entryNames(const DiskListWidget* list)
{
    QStringList names;
    for (const DiskTabWidget* entry : list->entries())
        names << entry->getDeviceName();
    return names;
}

inline DiskTabWidget* entryOf(const DiskListWidget* list, const QString& name)
{
    for (DiskTabWidget* entry : list->entries()) {
        // The first entry with that device name wins; null when none matches.
        if (entry->getDeviceName() == name)
            return entry;
    }
    return nullptr;
}

inline QStringList selectedEntries(const DiskListWidget* list)
{
    QStringList names;
    for (const DiskTabWidget* entry : list->entries()) {
        if (entry->isSelected())
            names << entry->getDeviceName();
    }
    return names;
}

inline QColor entryBackground(const DiskTabWidget* entry)
{
    // This is the palette's Window role as the widget holds it, not the colour drawn on screen.
    return entry->palette().color(QPalette::Window);
}
