/*
 * Draws one disk entry and keeps its selection in m_selected, shown by both the background colour
 * and the FrameImage state. Each path that selects the entry (setSelected, handleSystemDisk, an
 * allowed click) emits signalSelected with the device name. The colours start at zero and mean
 * nothing until setTabStyle supplies them. A click first asks the lock given to setSelectionLock,
 * or the plug-in manager's busy flag when no lock is set, and refuses with a message box when
 * selection is locked.
 */
#include "disktabwidget.h"

#include "devicemanager.h"
#include "mystylemessagebox.h"
#include "pluginmanager.h"
#include "ui_disktabwidget.h"

#include "device.h"
#include "iconfont.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QToolTip>

namespace {

// FontAwesome's exclamation-triangle, in the theme's warning yellow.
const QChar kWornMark(0xf071);
const char kWornStyle[] = "color: #ECB40F;";

} // namespace

DiskTabWidget::DiskTabWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::DiskTabWidget)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    ui->labelWorn->setStyleSheet(QString::fromLatin1(kWornStyle));
    // When iconFontFamily() returns no family, a plain "!" is shown instead of the icon-font code
    // point.
    const QString family = iconFontFamily();
    if (!family.isEmpty())
        ui->labelWorn->setFont(QFont(family, 11));
    ui->labelWorn->setText(family.isEmpty() ? QStringLiteral("!") : QString(kWornMark));
    ui->labelWorn->setVisible(false);
}

DiskTabWidget::~DiskTabWidget()
{
    delete ui;
}

void DiskTabWidget::setTabStyle(int normal, int hover, int selected)
{
    m_normalColor = normal;
    m_hoverColor = hover;
    m_selectedColor = selected;
    // Restoring also clears m_selected, so the colours must be set before setDeviceName; otherwise
    // the system disk entry that setDeviceName selects would be deselected again.
    backgroundRestore();
}

void DiskTabWidget::setDiskInfo(const QString& info)
{
    ui->labelDiskInfo->setText(info);
}

QString DiskTabWidget::diskInfo() const
{
    return ui->labelDiskInfo->text();
}

FrameImage* DiskTabWidget::frameImage() const
{
    return ui->frameImage;
}

void DiskTabWidget::setWorn(bool worn)
{
    m_worn = worn;
    ui->labelWorn->setVisible(worn);
}

QString DiskTabWidget::detailsText() const
{
    QStringList lines;
    // When the manager has no record for the name, the tooltip holds only the name and, if the
    // disk is worn, the wear line.
    if (const Device* device = DeviceManager::Instance()->getDevice(m_deviceName)) {
        const QString model = device->modelNmber().trimmed();
        if (!model.isEmpty())
            lines << model;
        // The capacity line appears only once the record has a nonzero sector count, with the
        // decimal and binary figures side by side.
        if (device->secorCount() > 0)
            lines << device->capacity(GB_TYPE_DECIMAL) + QStringLiteral(" / ") + device->capacity(GB_TYPE_BINARY);
    }
    lines << m_deviceName;
    if (m_worn)
        lines << tr("Worn down to its life threshold");
    return lines.join(QLatin1Char('\n'));
}

// The tooltip is made when it is asked for: the disk's record may arrive
// after its entry.
bool DiskTabWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), detailsText(), this);
        return true;
    }
    return QWidget::event(event);
}

void DiskTabWidget::setDeviceName(const QString& name)
{
    m_deviceName = name;
    handleSystemDisk();
}

QString DiskTabWidget::getDeviceName() const
{
    return m_deviceName;
}

bool DiskTabWidget::isSelected() const
{
    return m_selected;
}

bool DiskTabWidget::selected() const
{
    return m_selected;
}

void DiskTabWidget::setSelected()
{
    m_selected = true;
    // QColor::fromRgb ignores the alpha byte, so 0xC80F23 (zero alpha as an int) still gives an
    // opaque red.
    setBackGroundColor(QColor::fromRgb(QRgb(m_selectedColor)));
    ui->frameImage->changeState(FrameImage::Click);
    emit signalSelected(m_deviceName);
}

void DiskTabWidget::backgroundRestore()
{
    setBackGroundColor(QColor::fromRgb(QRgb(m_normalColor)));
    m_selected = false;
    ui->frameImage->changeState(FrameImage::Normal);
}

void DiskTabWidget::handleSystemDisk()
{
    // An empty name is excluded, so an empty systemDevice() never matches an entry that has no
    // name yet.
    if (m_deviceName.isEmpty() || m_deviceName != DeviceManager::Instance()->systemDevice())
        return;
    setBackGroundColor(QColor::fromRgb(QRgb(m_selectedColor)));
    m_selected = true;
    ui->frameImage->setIsSystem(true);
    // setDeviceName runs after DiskListWidget connects signalSelected, so this selection still
    // reaches slotDiskSelected.
    emit signalSelected(m_deviceName);
}

void DiskTabWidget::setBackGroundColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(color, Qt::SolidPattern));
    setAutoFillBackground(true);
    setPalette(pal);
}

void DiskTabWidget::enterEvent(QEvent* event)
{
    if (!m_selected)
        ui->frameImage->changeState(FrameImage::Hover);
    QWidget::enterEvent(event);
}

void DiskTabWidget::leaveEvent(QEvent* event)
{
    if (!m_selected) {
        // Leaving an unselected entry sets the normal colour, which also replaces the light
        // deselected colour a click may have left.
        setBackGroundColor(QColor::fromRgb(QRgb(m_normalColor)));
        ui->frameImage->changeState(FrameImage::Normal);
    }
    QWidget::leaveEvent(event);
}

void DiskTabWidget::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
}

void DiskTabWidget::mousePressEvent(QMouseEvent* event)
{
    // The lock is checked only when the entry is unselected; deselecting the selected entry is
    // always allowed.
    const bool busy = m_selectionLocked ? m_selectionLocked() : PluginManager::Instance()->deviceBusy();
    if (m_selected) {
        // Deselecting emits no signal, so neither the list nor the plug-ins are told of it.
        setBackGroundColor(deselectedColor());
        m_selected = false;
        ui->frameImage->changeState(FrameImage::Normal);
    } else if (!busy) {
        setBackGroundColor(QColor::fromRgb(QRgb(m_selectedColor)));
        m_selected = true;
        ui->frameImage->changeState(FrameImage::Click);
        emit signalSelected(m_deviceName);
    } else {
        showCritical(this, tr("Prompt"), tr("The current operation is not complete"), QMessageBox::Ok, QMessageBox::Ok);
        // A refused click returns before QWidget::mousePressEvent, so the press goes no further.
        return;
    }
    QWidget::mousePressEvent(event);
}
