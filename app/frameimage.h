#pragma once

#include <QFrame>
#include <QPixmap>

// The picture of a disk entry: one of four pictures, by state.
class FrameImage : public QFrame
{
    Q_OBJECT

public:
    // Fixed to int: any int is a valid Status, so a stray value is handled, not undefined.
    enum Status : int { Normal = 0, Hover = 1, Click = 2, Disable = 3 };

    explicit FrameImage(QWidget* parent = nullptr);

    // Shows the picture of `state`; a value outside the enumeration changes
    // nothing.
    void changeState(const FrameImage::Status& state);
    // Enables the picture (Normal) or disables it (Disable).
    void enabled(bool enable);
    // Marks the picture as the system disk's, which then shows the system
    // disk's pictures.
    void setIsSystem(bool isSystem);
    bool isSystem() const { return m_isSystem; }

    void setNormalPixmap(const QPixmap& pixmap);
    void setHoverPixmap(const QPixmap& pixmap);
    void setClickPixmap(const QPixmap& pixmap);
    void setDisablePixmap(const QPixmap& pixmap);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyPixmap(const QPixmap& pixmap);

    bool m_isSystem = false;
    int m_state = Normal;
};
