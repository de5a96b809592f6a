#pragma once

#include "devicebaseinfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <vector>

class DiskTabWidget;

namespace Ui {
class DiskListWidget;
}

// The strip of disk entries under the title bar. At most one entry is
// selected; a selection is announced to the main window (updatePluginState)
// and to every plug-in (the current device changed).
class DiskListWidget : public QWidget
{
    Q_OBJECT

public:
    // Entry colours used when the theme does not give them.
    static const int kDefaultNormalColor = 0x383838;
    static const int kDefaultHoverColor = 0xC80F23;
    static const int kDefaultSelectedColor = 0xC80F23;
    // Retry period of a removal that waits for a busy plug-in.
    static const int kBusyRetryMs = 100;

    explicit DiskListWidget(QWidget* parent = nullptr);
    ~DiskListWidget() override;

    // Loads every registered disk; called when the first full scan is done.
    void Init();
    void loadDiskList();
    // A disk arrived whose identify data its arrival scan could read / a disk
    // left.
    void inDisk(const QString& name);
    void outDisk(const QString& name);
    // Adds an entry for the disk unless it has one: a disk announced twice
    // (an arrival during the start-up scan, a repeated add event) would
    // otherwise leave an entry behind when it leaves.
    void addNewTabDisk(const QString& name, const QString& info);
    void setSelectedDisk();
    void initTabStyle();
    // Marks the entries of these disks as worn down to their life threshold.
    void markWorn(const std::vector<QString>& names);

    QList<DiskTabWidget*> entries() const { return m_entries; }
    // The device of the selected entry; empty when none is selected.
    QString selectedDevice() const;
    // No other disk may be selected: a plug-in works on the current disk, or
    // on a disk whose removal waits for it.
    bool selectionLocked() const;
    QStringList pendingRemovals() const { return m_pendingRemovals; }
    int normalColor() const { return m_normalColor; }
    int hoverColor() const { return m_hoverColor; }
    int selectedColor() const { return m_selectedColor; }

signals:
    void updatePluginState(QString devName);

public slots:
    void slotCurDeviceBusy();

protected slots:
    void slotDiskSelected(QString sDevice);

private:
    DiskTabWidget* entryOf(const QString& name) const;
    // Posts a left-button press to the centre of the entry.
    static void postClick(DiskTabWidget* entry);

    Ui::DiskListWidget* ui;
    QList<DiskTabWidget*> m_entries;
    DeviceBaseInfo m_baseInfo;
    QStringList m_pendingRemovals; // removals that wait for a busy plug-in
    bool m_loaded = false;         // Init() has run
    QTimer m_busyRetry;
    int m_hoverColor = kDefaultHoverColor;
    int m_selectedColor = kDefaultSelectedColor;
    int m_normalColor = kDefaultNormalColor;
};
