/*
 * A rich-text label made as a child of the widget it covers. setState stores the state and sets
 * its text; for any state but None it also stretches the label over its parent, raises it and
 * shows it. The label filters its parent's events, so each resize stretches it again. retranslate
 * only re-reads the text for the stored state, so a language change needs just that call.
 */
#include "emptystatelabel.h"

#include <QEvent>

EmptyStateLabel::EmptyStateLabel(QWidget* covered)
    : QLabel(covered)
{
    // The theme's style sheet colours the message by this name.
    setObjectName(QStringLiteral("emptyStateMessage"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Filtering the covered widget's events lets the label follow its size; hide() keeps it out of
    // sight until setState names a state.
    covered->installEventFilter(this);
    hide();
}

QString EmptyStateLabel::message(EmptyState state)
{
    switch (state) {
    case EmptyState::NoService:
        return tr("<h3>The Morvik service is not running</h3>"
                  "<p>The disk service morvik-service is not installed or not running, "
                  "so no disk can be shown.</p>"
                  "<p>Install the Morvik package, or start the service:<br/>"
                  "<tt>systemctl start morvik-service</tt></p>");
    case EmptyState::ReadsRefused:
        return tr("<h3>Reading the disks is not allowed</h3>"
                  "<p>polkit refuses this session the right to read disk information: "
                  "the session is not an active local one.</p>"
                  "<p>Log in at the machine's own screen, or ask the administrator "
                  "for a polkit rule that allows it.</p>");
    case EmptyState::NoDisk:
        return tr("<h3>No disk Morvik can work on</h3>"
                  "<p>Morvik works on SATA solid-state disks: whole disks the kernel lists.<br/>"
                  "This machine has none; virtual disks and zram are not served.</p>"
                  "<p>Connect a SATA solid-state disk: it appears here when it arrives.</p>");
    case EmptyState::None:
        break;
    }
    return QString();
}

void EmptyStateLabel::setState(EmptyState state)
{
    m_state = state;
    // The text is set even for None, where message() returns an empty string.
    retranslate();
    if (state == EmptyState::None) {
        hide();
        return;
    }
    cover();
    // raise() puts the label above the covered widget's other children, including any added after
    // it.
    raise();
    show();
}

void EmptyStateLabel::retranslate()
{
    setText(message(m_state));
}

bool EmptyStateLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        cover();
    return QLabel::eventFilter(watched, event);
}

void EmptyStateLabel::cover()
{
    if (parentWidget() != nullptr)
        setGeometry(parentWidget()->rect().adjusted(kMargin, kMargin, -kMargin, -kMargin));
}
