#pragma once

#include "emptystate.h"

#include <QLabel>

// The message that stands over the plug-in tabs while the disk row is empty:
// why (no service, reads refused, no disk) and what to do. It covers the
// widget it is made in and follows its size; hidden for EmptyState::None.
class EmptyStateLabel : public QLabel
{
    Q_OBJECT

public:
    // Margin between the message's frame and the covered widget's edges: none,
    // so that no tab or page title peeks out from under it half hidden.
    static const int kMargin = 0;

    explicit EmptyStateLabel(QWidget* covered);

    void setState(EmptyState state);
    EmptyState state() const { return m_state; }
    // Sets the text again in the language now loaded.
    void retranslate();
    // The text shown for a state; empty for EmptyState::None.
    static QString message(EmptyState state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cover();

    EmptyState m_state = EmptyState::None;
};
