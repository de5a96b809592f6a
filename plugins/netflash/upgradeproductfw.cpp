/*
 * A plug-in tab that shows, for the host's current disk, whether a newer firmware is offered and
 * can upgrade to it. An inquiry runs on one worker thread; an upgrade runs on a second thread that
 * downloads the firmware and has the disk service write it. The inquiry's answer reaches
 * soltinquery through the singalinquery connection, which fills the labels and enables the Upgrade
 * button; the upgrade thread reports through slot_Progress and dealDone. Start and finish messages
 * from other plug-ins are kept in m_busyDisks and keep the button off while any work runs on the
 * current disk. The device name and firmware revision are shared with the inquiry thread and are
 * read and written only under m_mutex.
 */
#include "upgradeproductfw.h"

#include "device.h"
#include "diskinterface.h"
#include "firmwareversion.h"
#include "inquery.h"
#include "mystylemessagebox.h"
#include "netflashpaths.h"
#include "thread.h"
#include "ui_upgradefw.h"
#include "upgradefailure.h"
#include "upgradethread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTextDocument>

namespace {

const QString kProgressStyle =
    QStringLiteral("QProgressBar{border: 1px solid grey;border-radius: 3px;text-align: center;}"
                   "QProgressBar::chunk{background-color: green;}");
const QString kProgressFailedStyle =
    QStringLiteral("QProgressBar{border: 1px solid grey;border-radius: 3px;text-align: center;}"
                   "QProgressBar::chunk{background-color: red;}");
const QString kChineseLatest = QString::fromUtf8("最新版");
const char kLatest[] = "Lastest version";
// The English translation of kLatest.
const QString kEnglishLatest = QStringLiteral("Latest version");

} // namespace

UpgradeProductFw::UpgradeProductFw(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_UpgradeFw)
{
    // The bus proxy belongs to the thread that first asks for it: this one.
    DiskInterface::GetInstance();
    // The translator is installed before setupUi so the widgets are created with translated texts;
    // when loading fails, the English source texts stay.
    if (loadTranslation(gNetFlashChinese))
        m_inputMode = 1;
    ui->setupUi(this);
    init();
}

UpgradeProductFw::~UpgradeProductFw()
{
    // Disconnects first, so no queued signal from a finishing thread reaches this half-destroyed
    // widget; both threads are asked to stop before either is waited on.
    m_inquiryThread->disconnect(this);
    m_upgradeThread->disconnect(this);
    disconnect(this, &UpgradeProductFw::singalinquery, this, &UpgradeProductFw::soltinquery);
    // Network waits end soon; a firmware already handed to the service is
    // written to the end.
    m_inquiryThread->requestInterruption();
    m_upgradeThread->requestInterruption();
    m_inquiryThread->wait();
    m_upgradeThread->wait();
    delete m_inquiryThread;
    delete m_upgradeThread;
    // Removed before m_translator itself is destroyed, so the application keeps no pointer to it.
    QCoreApplication::removeTranslator(&m_translator);
    delete ui;
}

void UpgradeProductFw::init()
{
    // The upgrade thread has no parent and is deleted in the destructor; m_deviceName is still
    // empty here, so the first real disk arrives through currentDeviceChanged.
    m_upgradeThread = new UpgradeThread;
    m_upgradeThread->setDevName(m_deviceName);
    resetProgress();
    connect(m_upgradeThread, &UpgradeThread::signalIsDone, this, &UpgradeProductFw::dealDone);
    connect(m_upgradeThread, &UpgradeThread::signalProgress, this, &UpgradeProductFw::slot_Progress);
    connect(this, &UpgradeProductFw::singalinquery, this, &UpgradeProductFw::soltinquery);
    m_inquiryThread = new Thread(Inquery, this);
    connect(m_inquiryThread, &QThread::finished, this, &UpgradeProductFw::slotInquiryFinished);
    connect(ui->m_UpgradeBtn, &QPushButton::clicked, this, &UpgradeProductFw::onUpgradeClicked);
    // Stays off until an inquiry answers with 0 for a disk that is not busy.
    ui->m_UpgradeBtn->setEnabled(false);
    // The versions come from the disk and the server: never rich text.
    ui->m_VersionNumberLabel->setTextFormat(Qt::PlainText);
    ui->m_UpdateVersionNumLabel->setTextFormat(Qt::PlainText);
}

bool UpgradeProductFw::loadTranslation(const QString& path)
{
    // Removing first keeps the translator from being installed twice; a failed load leaves it
    // uninstalled, so the source texts are shown.
    QCoreApplication::removeTranslator(&m_translator);
    if (!m_translator.load(path))
        return false;
    QCoreApplication::installTranslator(&m_translator);
    return true;
}

void UpgradeProductFw::resetProgress()
{
    ui->m_UpgradeProgress->reset();
    ui->m_UpgradeProgress->setRange(0, 100);
}

std::string UpgradeProductFw::deviceName() const
{
    QMutexLocker lock(&m_mutex);
    return m_deviceName;
}

QString UpgradeProductFw::currentFwVersion() const
{
    QMutexLocker lock(&m_mutex);
    return m_currentFwVersion;
}

void UpgradeProductFw::readFwVersion(const std::string& device)
{
    const QByteArray identify = DiskInterface::GetInstance()->getIdentify(QString::fromStdString(device), 0);
    QString version;
    // When the identify data yields no revision, the last known one is kept.
    if (!firmwareVersionFromIdentify(identify, &version))
        return;
    // Written under the lock because the GUI thread reads it through currentFwVersion.
    QMutexLocker lock(&m_mutex);
    m_currentFwVersion = version;
}

// A thread that runs is not started again; the inquiry follows when it ends.
void UpgradeProductFw::startInquiry()
{
    // Repeated requests while an inquiry runs collapse into one more run, which
    // slotInquiryFinished starts.
    if (m_inquiryThread->isRunning()) {
        m_inquiryAgain = true;
        return;
    }
    m_inquiryThread->start();
}

void UpgradeProductFw::slotInquiryFinished()
{
    if (m_inquiryAgain) {
        m_inquiryAgain = false;
        m_inquiryThread->start();
    }
}

QString UpgradeProductFw::currentDevice() const
{
    return QString::fromStdString(deviceName());
}

bool UpgradeProductFw::currentDiskBusy() const
{
    // True while this tab's own upgrade runs, on any disk, or while another plug-in works on the
    // current disk.
    return m_busy || m_busyDisks.busy(currentDevice());
}

void UpgradeProductFw::sendOperationMessage(int type, const QString& device)
{
    PluginMetaData msg;
    msg.from = gNetFlashName;
    msg.dest = gEveryPlugins;
    msg.type = type;
    msg.map.insert(gMessageDevice, device);
    emit sendMsg(msg);
}

void UpgradeProductFw::recMsg(PluginMetaData msg)
{
    // Messages from other plug-ins update the busy list; from this plug-in's own name only a
    // finished message counts, and it starts a new inquiry.
    if (msg.from != gNetFlashName)
        otherPluginMessage(msg);
    else if (msg.type == kPluginOperationFinished)
        askAgain();
}

// Another plug-in starts or ends work on a disk (on every disk when its
// message names none). Only work on the current disk concerns the button.
void UpgradeProductFw::otherPluginMessage(const PluginMetaData& msg)
{
    const QString device = msg.map.value(gMessageDevice).toString();
    // For example, a started message that names no disk counts as current whatever disk is
    // selected, so the button turns off.
    const bool current = device.isEmpty() || device == currentDevice();
    if (msg.type == kPluginOperationStarted) {
        m_busyDisks.started(msg.from, device);
        if (current)
            ui->m_UpgradeBtn->setEnabled(false);
        return;
    }
    if (msg.type != kPluginOperationFinished)
        return;
    m_busyDisks.finished(msg.from, device);
    // Nothing changes while an upgrade runs or other work on the disk goes on.
    if (current && !currentDiskBusy())
        askAgain();
}

void UpgradeProductFw::askAgain()
{
    resetProgress();
    // Passes the current disk to the upgrade thread again, so the next upgrade writes the disk
    // being shown.
    m_upgradeThread->setDevName(deviceName());
    ui->m_UpgradeBtn->setEnabled(false);
    ui->m_UpdateVersionNumLabel->clear();
    startInquiry();
}

void UpgradeProductFw::currentDeviceChanged(QString device)
{
    // An empty name leaves the previous disk and its state in place.
    if (device.isEmpty())
        return;
    resetProgress();
    {
        // Locked because the inquiry thread reads the name through deviceName.
        QMutexLocker lock(&m_mutex);
        m_deviceName = device.toStdString();
    }
    m_upgradeThread->setDevName(device.toStdString());
    ui->m_UpgradeBtn->setEnabled(false);
    ui->m_UpdateVersionNumLabel->clear();
    startInquiry();
}

QString UpgradeProductFw::displayName()
{
    return tr("NetFlash");
}

void UpgradeProductFw::selected(bool isSelected)
{
    Q_UNUSED(isSelected);
}

// Busy only while the upgrade's disk is the current one.
bool UpgradeProductFw::deviceBusy()
{
    return m_busy && m_upgradeDevice == currentDevice();
}

int UpgradeProductFw::getPluginState(const Device* device)
{
    // Answers 0 for a device whose zarnssdflag supportedProduct accepts and 1 otherwise, a null
    // device included.
    return device != nullptr && supportedProduct(device->zarnssdflag()) ? 0 : 1;
}

void UpgradeProductFw::setDiskRemove(const QString& device)
{
    Q_UNUSED(device);
}

void UpgradeProductFw::soltinquery(int errcode, QString version)
{
    // An answer about a disk that is no longer current: a newer one follows.
    if (m_inquiryAgain)
        return;
    qInfo() << "inquiry answer:" << errcode << version;
    // The revision label is refreshed from the value the inquiry thread stored under the lock.
    ui->m_VersionNumberLabel->setText(currentFwVersion());
    m_inquiryCode = errcode;
    // Only code 0 is an offer; any other code, a network failure or a server status, disables the
    // button.
    if (errcode == 0) {
        ui->m_UpgradeBtn->setEnabled(!currentDiskBusy());
        m_updateVersion = version;
    } else {
        ui->m_UpgradeBtn->setEnabled(false);
        // Stored in the language active now. If the language changes later, showUpdateVersion
        // converts it: a Chinese text kept from before is shown as the English one in mode 0, and
        // the reverse in mode 1.
        m_updateVersion = tr("Lastest version");
    }
    showUpdateVersion();
}

void UpgradeProductFw::onUpgradeClicked()
{
    // Clears a red bar left by an earlier failure.
    ui->m_UpgradeProgress->setStyleSheet(kProgressStyle);
    if (deviceName().empty()) {
        showCritical(this, tr("Critical"), tr("Please select a target disk."), QMessageBox::Ok, QMessageBox::Ok);
        return;
    }
    // Events run while the question is open: the disk is checked again after it.
    const QString device = currentDevice();
    // Short-circuit order: a busy check, the modal question, a second busy check, then a check
    // that the selection did not change while the question was open. Any failure stops before the
    // upgrade starts.
    if (!refuseWhileBusy() && confirmUpgrade(device) && !refuseWhileBusy() && device == currentDevice())
        startUpgrade(device);
}

// The button may be left on from before another plug-in began its work.
bool UpgradeProductFw::refuseWhileBusy()
{
    if (!currentDiskBusy())
        return false;
    ui->m_UpgradeBtn->setEnabled(false);
    showCritical(this, tr("Critical"), tr("Another operation is running on this disk."), QMessageBox::Ok,
                 QMessageBox::Ok);
    return true;
}

bool UpgradeProductFw::confirmUpgrade(const QString& device)
{
    const QString text = tr("Upgrade the firmware of %1 from %2 to %3?\n"
                            "Do not cut the power or remove the disk until the upgrade has ended.")
                             .arg(device, currentFwVersion().trimmed(), m_updateVersion);
    // The offered version comes from the server: shown as plain text.
    return showQuestion(this, tr("Firmware Upgrade"), Qt::convertFromPlainText(text),
                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

void UpgradeProductFw::startUpgrade(const QString& device)
{
    resetProgress();
    ui->m_UpgradeBtn->setEnabled(false);
    // m_busy is set before the thread starts, so deviceBusy and currentDiskBusy already report the
    // upgrade while it begins.
    m_busy = true;
    m_upgradeDevice = device;
    m_upgradeThread->setDevName(device.toStdString());
    m_upgradeThread->start();
    // Shows some progress at once; the thread's first report is 10.
    setProgress(2);
    sendOperationMessage(kPluginOperationStarted, m_upgradeDevice);
}

void UpgradeProductFw::slot_Progress(double nProgress)
{
    // The fraction is cut off, so 47.9 becomes 47.
    setProgress(int(nProgress));
}

void UpgradeProductFw::setProgress(int value)
{
    qInfo() << "upgrade progress:" << value;
    ui->m_UpgradeProgress->setValue(value);
}

void UpgradeProductFw::dealDone(int bSuc)
{
    qInfo() << "upgrade result:" << bSuc;
    // A non-zero bSuc is a cause code; a code without a known reason shows only the general
    // sentence.
    if (bSuc != 0) {
        ui->m_UpgradeProgress->setStyleSheet(kProgressFailedStyle);
        const QString reason = upgradeFailureReason(bSuc);
        const QString text =
            reason.isEmpty() ? tr("Upgrade failed.") : tr("Upgrade failed.") + QLatin1Char('\n') + reason;
        showCritical(this, tr("Critical"), text, QMessageBox::Ok, QMessageBox::Ok);
    } else {
        setProgress(100);
        showSuccess(this, tr("Success"), tr("Upgrade success, please power off again."), QMessageBox::Ok,
                    QMessageBox::Ok);
    }
    // The button stays off after either outcome until a new inquiry answers.
    ui->m_UpgradeBtn->setEnabled(false);
    // Tells the other plug-ins that the upgrade's disk is free again, using the name recorded at
    // the start even if the selection has changed since.
    sendOperationMessage(kPluginOperationFinished, m_upgradeDevice);
    m_busy = false;
}

// Shown in the current language: a failed inquiry by its cause, nothing
// newer as kLatest, an offer by its version.
void UpgradeProductFw::showUpdateVersion()
{
    // A failure text for a network code comes first. For example, errcode 19 is not in the inquiry
    // table, so its stored latest-version text is shown, translated for the current mode.
    const QString failure = inquiryFailureText(m_inquiryCode);
    if (!failure.isEmpty())
        ui->m_UpdateVersionNumLabel->setText(failure);
    else if (m_inputMode == 0 && m_updateVersion == kChineseLatest)
        ui->m_UpdateVersionNumLabel->setText(tr(kLatest));
    else if (m_inputMode == 1 && (m_updateVersion == QLatin1String(kLatest) || m_updateVersion == kEnglishLatest))
        ui->m_UpdateVersionNumLabel->setText(kChineseLatest);
    else
        ui->m_UpdateVersionNumLabel->setText(m_updateVersion);
}

void UpgradeProductFw::currentInputMOdeChanged(int mode)
{
    m_inputMode = mode;
    // Mode 1 loads the Chinese translation; every other mode loads the English one.
    loadTranslation(mode == 1 ? gNetFlashChinese : gNetFlashEnglish);
    ui->retranslateUi(this);
    // retranslateUi resets the labels to their designer texts, so both version labels are filled
    // again.
    ui->m_VersionNumberLabel->setText(currentFwVersion());
    showUpdateVersion();
}
