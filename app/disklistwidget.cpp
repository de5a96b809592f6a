#include "disklistwidget.h"

#include "appdefs.h"
#include "devicemanager.h"
#include "disktabwidget.h"
#include "pluginmanager.h"
#include "ui_disklistwidget.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>

DiskListWidget::DiskListWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::DiskListWidget)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    m_busyRetry.setSingleShot(true);
    m_busyRetry.setInterval(kBusyRetryMs);
    connect(&m_busyRetry, &QTimer::timeout, this, &DiskListWidget::slotCurDeviceBusy);
    initTabStyle();
}

DiskListWidget::~DiskListWidget()
{
    delete ui;
}

void DiskListWidget::initTabStyle()
{
    forEachThemeLine(gQssFilePath, [this](const QString& line) {
        if (line.startsWith(gDiskTabNoramlStart))
            m_normalColor = themeColor(themeMarkerValue(line, gDiskTabNoramlStart), kDefaultNormalColor);
        else if (line.startsWith(gDiskTabHoverStart))
            m_hoverColor = themeColor(themeMarkerValue(line, gDiskTabHoverStart), kDefaultHoverColor);
        else if (line.startsWith(gDiskTabSelectedStart))
            m_selectedColor = themeColor(themeMarkerValue(line, gDiskTabSelectedStart), kDefaultSelectedColor);
        return true;
    });
}

void DiskListWidget::Init()
{
    m_loaded = true;
    loadDiskList();
}

void DiskListWidget::loadDiskList()
{
    for (Device* device : DeviceManager::Instance()->allDevice())
        addNewTabDisk(device->name(), QString());
    setSelectedDisk();
}

void DiskListWidget::setSelectedDisk()
{
    if (DeviceManager::Instance()->systemDevice().isEmpty() && !m_entries.isEmpty())
        m_entries.first()->setSelected();
}

void DiskListWidget::addNewTabDisk(const QString& name, const QString& info)
{
    Q_UNUSED(info);
    if (entryOf(name) != nullptr)
        return;
    auto* entry = new DiskTabWidget(this);
    entry->setTabStyle(m_normalColor, m_hoverColor, m_selectedColor);
    connect(entry, &DiskTabWidget::signalSelected, this, &DiskListWidget::slotDiskSelected);
    entry->setSelectionLock([this] { return selectionLocked(); });
    entry->setDiskInfo(m_baseInfo.numberDevice(name));
    entry->setDeviceName(name);
    ui->horizontalLayoutDisk->addWidget(entry);
    m_entries.append(entry);
}

void DiskListWidget::markWorn(const std::vector<QString>& names)
{
    for (const QString& name : names) {
        if (DiskTabWidget* entry = entryOf(name))
            entry->setWorn(true);
    }
}

void DiskListWidget::slotDiskSelected(QString sDevice)
{
    emit updatePluginState(sDevice);
    PluginManager::Instance()->currentDeviceChanged(sDevice);
    for (DiskTabWidget* entry : m_entries) {
        if (entry->getDeviceName() == sDevice)
            continue;
        if (entry->isSelected()) {
            entry->backgroundRestore();
            break;
        }
    }
}

void DiskListWidget::inDisk(const QString& name)
{
    DiskTabWidget* listed = entryOf(name);
    if (listed != nullptr && !m_pendingRemovals.contains(name))
        return;
    if (listed != nullptr) {
        // Back before its removal went through: the waiting removal would
        // take away a disk that is present, so it is dropped, and the
        // plug-ins, told that no disk was current, get the disk again.
        m_pendingRemovals.removeAll(name);
        if (listed->isSelected())
            slotDiskSelected(name);
        return;
    }
    addNewTabDisk(name, QString());
    // A disk that arrives before the start-up list is loaded leaves the
    // choice to the loading, which prefers the system disk.
    if (m_entries.size() == 1 && m_loaded)
        postClick(m_entries.first());
}

// The plug-ins learn that no disk is current when the selected disk leaves;
// an unselected disk that leaves does not concern them. A removal waits while
// a plug-in works on that disk (PluginManager::diskBusy); every waiting
// removal is retried until it goes through, so a disk pulled out while
// another one waits is not forgotten.
void DiskListWidget::outDisk(const QString& name)
{
    DiskTabWidget* entry = entryOf(name);
    if (entry == nullptr) {
        m_pendingRemovals.removeAll(name);
        return;
    }
    const bool wasSelected = entry->isSelected();
    if (wasSelected)
        PluginManager::Instance()->currentDeviceChanged(QString());
    if (PluginManager::Instance()->diskBusy(name, wasSelected)) {
        if (!m_pendingRemovals.contains(name))
            m_pendingRemovals.append(name);
        if (!m_busyRetry.isActive())
            m_busyRetry.start();
        return;
    }
    m_pendingRemovals.removeAll(name);
    disconnect(entry, &DiskTabWidget::signalSelected, this, &DiskListWidget::slotDiskSelected);
    m_entries.removeOne(entry);
    delete entry;
    if (wasSelected && !m_entries.isEmpty())
        postClick(m_entries.first());
    if (m_entries.isEmpty())
        PluginManager::Instance()->currentDeviceChanged(QString());
}

void DiskListWidget::slotCurDeviceBusy()
{
    const QStringList pending = m_pendingRemovals;
    for (const QString& name : pending)
        outDisk(name);
}

bool DiskListWidget::selectionLocked() const
{
    return !m_pendingRemovals.isEmpty() || PluginManager::Instance()->currentDiskBusy();
}

QString DiskListWidget::selectedDevice() const
{
    for (const DiskTabWidget* entry : m_entries) {
        if (entry->isSelected())
            return entry->getDeviceName();
    }
    return QString();
}

DiskTabWidget* DiskListWidget::entryOf(const QString& name) const
{
    for (DiskTabWidget* entry : m_entries) {
        if (entry->getDeviceName() == name)
            return entry;
    }
    return nullptr;
}

void DiskListWidget::postClick(DiskTabWidget* entry)
{
    const QPoint local((entry->width() - 1) / 2, (entry->height() - 1) / 2);
    QCoreApplication::postEvent(entry,
                                new QMouseEvent(QEvent::MouseButtonPress, local, entry->mapToGlobal(local),
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
}
