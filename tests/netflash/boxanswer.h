/*
 * Polls every 20 ms for an active modal MyStyleMessageBox, records its title and content labels by
 * object name, then closes it. Because polling runs on the timer, a box is only answered while an
 * event loop is turning, such as the box's own exec().
 */
#pragma once

#include "mystylemessagebox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

// Answers every modal message box with its Ok button and keeps the title and
// text of each box it closed.
class BoxAnswer : public QObject
{
    Q_OBJECT

public:
    BoxAnswer()
    {
        connect(&m_timer, SIGNAL(timeout()), this, SLOT(look()));
        m_timer.start(20);
    }

    QStringList titles() const { return m_titles; }
    QStringList texts() const { return m_texts; }

private slots:
    void look()
    {
        auto* box = qobject_cast<MyStyleMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr)
            return;
        auto* title = box->findChild<QLabel*>(QStringLiteral("TitleContent"));
        auto* content = box->findChild<QLabel*>(QStringLiteral("contentLabel"));
        m_titles << (title != nullptr ? title->text() : QString());
        m_texts << (content != nullptr ? content->text() : QString());
        auto* buttons = box->findChild<QDialogButtonBox*>();
        // A box without an Ok button is rejected instead, so no box stays open; a missing label is
        // recorded as an empty string, which keeps titles() and texts() index-aligned.
        QPushButton* ok = buttons != nullptr ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        if (ok != nullptr)
            ok->click();
        else
            box->reject();
    }

private:
    QTimer m_timer;
    QStringList m_titles;
    QStringList m_texts;
};
