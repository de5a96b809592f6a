#pragma once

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

// Answers the next modal message box with `button` and keeps what it showed.
class BoxAnswer : public QObject
{
    Q_OBJECT

public:
    explicit BoxAnswer(QMessageBox::StandardButton button)
        : m_button(button)
    {
        connect(&m_timer, SIGNAL(timeout()), this, SLOT(look()));
        m_timer.start(20);
    }

    bool seen() const { return m_seen; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    int boxes() const { return m_boxes; }

private slots:
    void look()
    {
        auto* box = qobject_cast<MyStyleMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        ++m_boxes;
        m_seen = true;
        if (auto* title = box->findChild<QLabel*>(QStringLiteral("TitleContent")))
            m_title = title->text();
        if (auto* content = box->findChild<QLabel*>(QStringLiteral("contentLabel")))
            m_text = content->text();
        auto* buttons = box->findChild<QDialogButtonBox*>();
        QPushButton* button =
            buttons != nullptr ? buttons->button(QDialogButtonBox::StandardButton(int(m_button))) : nullptr;
        if (button != nullptr)
            button->click();
        else
            box->reject();
    }

private:
    QMessageBox::StandardButton m_button;
    QTimer m_timer;
    bool m_seen = false;
    int m_boxes = 0;
    QString m_title;
    QString m_text;
};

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
    return entry->palette().color(QPalette::Window);
}
