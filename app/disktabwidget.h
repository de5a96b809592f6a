#pragma once

#include "frameimage.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

namespace Ui {
class DiskTabWidget;
}

// One entry of the disk list: the disk's picture with its short name beside
// it, a warning mark once the disk has worn down to its life threshold, and
// the model and capacity in its tooltip. A click selects the entry (unless
// the selection is locked) or deselects it.
class DiskTabWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DiskTabWidget(QWidget* parent = nullptr);
    ~DiskTabWidget() override;

    // Stores the background colours (0xRRGGBB) and restores the entry.
    void setTabStyle(int normal, int hover, int selected);
    void setDiskInfo(const QString& info);
    // Stores the full device path; selects the entry when it is the system
    // disk.
    void setDeviceName(const QString& name);
    QString getDeviceName() const;
    bool isSelected() const;
    bool selected() const;
    QString diskInfo() const;
    FrameImage* frameImage() const;
    // Marks the disk as worn down to its life threshold (or not).
    void setWorn(bool worn);
    bool worn() const { return m_worn; }
    // Model, capacity in both units and device path from the disk's record
    // as it is now, and the wear mark's meaning: the entry's tooltip.
    QString detailsText() const;

    // Selects the entry and announces it.
    void setSelected();
    // Back to the normal, not selected look.
    void backgroundRestore();
    void handleSystemDisk();
    void setBackGroundColor(const QColor& color);

    // Background of an entry the user deselected by clicking it.
    static QColor deselectedColor() { return QColor(214, 224, 234); }

    // Says whether a click may not select this entry now (the disk list's
    // rule); without one, while any plug-in is busy.
    void setSelectionLock(std::function<bool()> locked) { m_selectionLocked = std::move(locked); }

signals:
    void signalSelected(QString sDevice);

protected:
    bool event(QEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Ui::DiskTabWidget* ui;
    bool m_selected = false;
    bool m_worn = false;
    QString m_deviceName;
    std::function<bool()> m_selectionLocked;
    int m_hoverColor = 0;
    int m_selectedColor = 0;
    int m_normalColor = 0;
};
