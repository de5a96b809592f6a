#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

// Answers the modal message boxes of the test process with `button` (the
// box is rejected when it has no such button) and keeps what the last one
// showed and how many there were.
class BoxAnswer : public QObject
{
    Q_OBJECT

public:
    explicit BoxAnswer(QMessageBox::StandardButton button);

    bool seen() const { return m_seen; }
    QString title() const { return m_title; }
    QString text() const { return m_text; }
    int boxes() const { return m_boxes; }

private:
    void look();

    QMessageBox::StandardButton m_button;
    QTimer m_timer;
    bool m_seen = false;
    int m_boxes = 0;
    QString m_title;
    QString m_text;
};
