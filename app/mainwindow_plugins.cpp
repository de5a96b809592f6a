// The main window's plug-in tabs: building them, keeping them in step with
// the selected disk, and switching the interface language.
#include "mainwindow.h"

#include "appdefs.h"
#include "devicemanager.h"
#include "emptystatelabel.h"
#include "languagesetting.h"
#include "pluginmanager.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QPluginLoader>
#include <QTabBar>

void MainWindow::loadTabList()
{
    PluginManager* manager = PluginManager::Instance();
    const QList<QPluginLoader*> plugins = manager->allPlugins();
    // Messages are connected before any tab exists. initSignalAndSlot uses unique connections, so
    // calling it again adds nothing.
    manager->initSignalAndSlot();
    for (int i = 0; i < plugins.size(); ++i) {
        QPluginLoader* loader = plugins.at(i);
        if (loader->fileName().isEmpty())
            continue;
        QObject* instance = loader->instance();
        auto* widget = qobject_cast<QWidget*>(instance);
        auto* plugin = qobject_cast<IPlugin*>(instance);
        // An instance that is not both a widget and an IPlugin stays loaded but gets no tab, so
        // tabIndexOf returns -1 for it.
        if (widget == nullptr || plugin == nullptr)
            continue;
        widget->setParent(this);
        widget->setAttribute(Qt::WA_StyledBackground);
        // Tabs follow allPlugins' serial order, so the tab index matches i only until a loader is
        // skipped.
        ui->tabMainWidget->addTab(widget, plugin->displayName());
        // Only the first loader in serial order is selected here. When that loader was skipped, no
        // plug-in is told it is selected.
        if (i == 0)
            manager->selected(plugin);
    }
}

int MainWindow::tabIndexOf(QObject* pluginInstance) const
{
    auto* widget = qobject_cast<QWidget*>(pluginInstance);
    return widget != nullptr ? ui->tabMainWidget->indexOf(widget) : -1;
}

void MainWindow::slotCurrentPluginChanged(int index)
{
    // For an index with no tab, widget() gives null, and selected(QObject*) then returns false
    // without telling any plug-in.
    PluginManager::Instance()->selected(static_cast<QObject*>(ui->tabMainWidget->widget(index)));
}

// Tabs of plug-ins that do not apply to the disk are disabled. When the
// current tab is one of them, the first plug-in that applies is told that it
// is the selected one.
void MainWindow::slotUpdatePluginSate(QString devName)
{
    // The device can be null for a disk not read yet, and getPluginState is documented to accept
    // that.
    const Device* device = DeviceManager::Instance()->getDevice(devName);
    const QList<QPluginLoader*> plugins = PluginManager::Instance()->allPlugins();
    if (plugins.isEmpty())
        return;
    auto* current = qobject_cast<IPlugin*>(ui->tabMainWidget->currentWidget());
    // This is decided once, before any tab changes. If the current tab stays enabled, no plug-in
    // is told it is selected.
    const bool currentDisabled = current != nullptr && current->getPluginState(device) == 1;
    bool chosen = false;
    for (QPluginLoader* loader : plugins) {
        QObject* instance = loader->instance();
        auto* plugin = qobject_cast<IPlugin*>(instance);
        const int index = tabIndexOf(instance);
        if (plugin == nullptr || index < 0)
            continue;
        QWidget* widget = ui->tabMainWidget->widget(index);
        if (plugin->getPluginState(device) == 1) {
            ui->tabMainWidget->setTabEnabled(index, false);
            widget->setEnabled(false);
            widget->setStyleSheet(tr("QTabBar::tab{color:black}"));
        } else {
            ui->tabMainWidget->setTabEnabled(index, true);
            widget->setEnabled(true);
            // Example: the current plug-in and the next one return 1, and a third returns 0. The
            // first two tabs are disabled, and only the third gets selected(true). It is told
            // directly, so the others are not told false and the current index is not moved here.
            if (currentDisabled && !chosen) {
                plugin->selected(true);
                chosen = true;
            }
        }
    }
}

void MainWindow::onEnglishClicked()
{
    switchLanguage(int(UiLanguage::English), translationFile(UiLanguage::English));
    saveLanguage(UiLanguage::English);
}

void MainWindow::onChineseClicked()
{
    switchLanguage(int(UiLanguage::Chinese), translationFile(UiLanguage::Chinese));
    saveLanguage(UiLanguage::Chinese);
}

void MainWindow::switchLanguage(int mode, const QString& translation)
{
    PluginManager* manager = PluginManager::Instance();
    // Plug-ins switch first. Installing the translator makes Qt deliver a LanguageChange event,
    // which changeEvent turns into translateUI. The tr() calls that follow then already use the
    // new language.
    manager->currentInputMOdeChanged(mode);
    loadTranslation(translation);
    setWindowTitle(tr("Morvik"));
    m_pEmptyState->retranslate();
    for (QPluginLoader* loader : manager->allPlugins()) {
        if (loader->fileName().isEmpty())
            continue;
        QObject* instance = loader->instance();
        auto* plugin = qobject_cast<IPlugin*>(instance);
        const int index = tabIndexOf(instance);
        if (plugin != nullptr && index >= 0)
            ui->tabMainWidget->setTabText(index, plugin->displayName());
    }
}

bool MainWindow::loadTranslation(const QString& path)
{
    // Removing first means the translator is never installed twice. When loading fails, it stays
    // removed, and this window's texts fall back to their source strings.
    QCoreApplication::removeTranslator(&m_translator);
    if (!m_translator.load(path))
        return false;
    QCoreApplication::installTranslator(&m_translator);
    return true;
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        translateUI();
    QMainWindow::changeEvent(event);
}

void MainWindow::translateUI()
{
    // translateUI can run before init() has created the tray actions, so each action is checked
    // for null.
    if (m_pOpenAction != nullptr)
        m_pOpenAction->setText(tr("Open main screen"));
    if (m_pExitAction != nullptr)
        m_pExitAction->setText(tr("Exit"));
}
