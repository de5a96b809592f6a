/*
 * Polls every 20 ms for the active modal MyStyleMessageBox, counts it, and records its title and
 * content labels. It then clicks the wanted standard button, or rejects the box when there is
 * none.
 */
#include "box_answer.h"

#include "mystylemessagebox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

BoxAnswer::BoxAnswer(QMessageBox::StandardButton button)
    : m_button(button)
{
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswer::look);
    m_timer.start(20);
}

void BoxAnswer::look()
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
    // The QMessageBox button value is passed through int into QDialogButtonBox's enum, whose
    // standard button values Qt keeps equal.
    QPushButton* button =
        buttons != nullptr ? buttons->button(QDialogButtonBox::StandardButton(int(m_button))) : nullptr;
    if (button != nullptr)
        button->click();
    else
        box->reject();
}
