/*
 * Shows a disk picture as the frame's background. changeState picks one of eight files from the
 * state and the system flag. applyPixmap paints that file through the palette, clips the frame to
 * the picture's mask and fixes the size at 55 by 40. m_state remembers the last state shown, so
 * setIsSystem can redraw the same state from the other set of pictures.
 */
#include "frameimage.h"

#include "appdefs.h"

#include <QBitmap>
#include <QPalette>

namespace {

const int kPictureWidth = 55;
const int kPictureHeight = 40;

// Any state outside the four enumerators gives an empty path, which changeState treats as no
// change.
QString picturePath(int state, bool system)
{
    switch (state) {
    case FrameImage::Normal:
        return system ? gNormalWinSysPath : gNormalImagePath;
    case FrameImage::Hover:
        return system ? gHoverWinSysPath : gHoverImagePath;
    case FrameImage::Click:
        return system ? gClickWinSysPath : gClickImagePath;
    case FrameImage::Disable:
        return system ? gDisableWinSysPath : gDisableImagePath;
    default:
        return QString();
    }
}

} // namespace

FrameImage::FrameImage(QWidget* parent)
    : QFrame(parent)
{
}

void FrameImage::changeState(const FrameImage::Status& state)
{
    const QString path = picturePath(state, m_isSystem);
    if (path.isEmpty())
        return;
    // m_state changes only after a path was found, so it always holds one of the four states.
    m_state = state;
    applyPixmap(QPixmap(path));
}

void FrameImage::enabled(bool enable)
{
    setEnabled(enable);
    changeState(enable ? Normal : Disable);
}

// The system disk's entry shows its own pictures (the disk with the system
// badge), so that the user tells it from the others.
void FrameImage::setIsSystem(bool isSystem)
{
    if (m_isSystem == isSystem)
        return;
    m_isSystem = isSystem;
    changeState(static_cast<Status>(m_state));
}

void FrameImage::setNormalPixmap(const QPixmap& pixmap)
{
    applyPixmap(pixmap);
}

void FrameImage::setHoverPixmap(const QPixmap& pixmap)
{
    applyPixmap(pixmap);
}

void FrameImage::setClickPixmap(const QPixmap& pixmap)
{
    applyPixmap(pixmap);
}

void FrameImage::setDisablePixmap(const QPixmap& pixmap)
{
    applyPixmap(pixmap);
}

void FrameImage::applyPixmap(const QPixmap& pixmap)
{
    // A default-constructed palette replaces the frame's own, so only the background role carries
    // the picture.
    QPalette palette;
    palette.setBrush(QPalette::All, backgroundRole(), QBrush(pixmap));
    setPalette(palette);
    setMask(pixmap.mask());
    setAutoFillBackground(true);
    setFixedSize(kPictureWidth, kPictureHeight);
    show();
}

void FrameImage::enterEvent(QEvent* event)
{
    QFrame::enterEvent(event);
}

void FrameImage::leaveEvent(QEvent* event)
{
    QFrame::leaveEvent(event);
}

void FrameImage::moveEvent(QMoveEvent* event)
{
    QFrame::moveEvent(event);
}

void FrameImage::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
}
