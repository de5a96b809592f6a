#include "disktabwidget.h"

#include "devicemanager.h"
#include "mystylemessagebox.h"
#include "pluginmanager.h"
#include "ui_disktabwidget.h"

#include <QMouseEvent>
#include <QPalette>

DiskTabWidget::DiskTabWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::DiskTabWidget)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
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
    if (m_deviceName.isEmpty() || m_deviceName != DeviceManager::Instance()->systemDevice())
        return;
    setBackGroundColor(QColor::fromRgb(QRgb(m_selectedColor)));
    m_selected = true;
    ui->frameImage->setIsSystem(true);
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
    const bool busy = m_selectionLocked ? m_selectionLocked() : PluginManager::Instance()->deviceBusy();
    if (m_selected) {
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
        return;
    }
    QWidget::mousePressEvent(event);
}
