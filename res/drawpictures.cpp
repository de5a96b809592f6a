// Draws the pictures of the graphical program into the directory given as the
// only argument: the program icon (morvik.png, morvik.ico) and the disk-list
// pictures of an ordinary disk and of the system disk in their four states.
// Run at build time; the pictures are drawn here rather than kept as binary
// files, so they can be changed in code review.

#include <QByteArray>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <vector>

namespace {

// Pictures are drawn at this many times their size and then scaled down smoothly, so a 55 x 40
// disk is painted on 220 x 160 pixels; the painter's scale lets the drawing code use final-size
// units.
constexpr int kSupersample = 4;

// colorsFor fills these fields by position, so their order here decides which colour goes where;
// reordering them swaps colours without any error.
struct DiskColors {
    QColor bodyTop;
    QColor bodyBottom;
    QColor edge;
    QColor label;
    QColor labelText;
    QColor connector;
    QColor pins;
    QColor led;
};

DiskColors colorsFor(const QString& state)
{
    if (state == QLatin1String("hover"))
        return {QColor(0xC3CCDD), QColor(0x93A0B8), QColor(0x566176), QColor(0x4A5874),
                QColor(0xE9EDF4), QColor(0x3B4150), QColor(0xE2B64A), QColor(0x6CF07A)};
    if (state == QLatin1String("click"))
        return {QColor(0xF2F4F8), QColor(0xC9CFDA), QColor(0x8A1020), QColor(0xC80F23),
                QColor(0xFFFFFF), QColor(0x3B4150), QColor(0xE2B64A), QColor(0xFF5A5A)};
    if (state == QLatin1String("disable"))
        return {QColor(0x74777D), QColor(0x5B5E64), QColor(0x45484D), QColor(0x505256),
                QColor(0x8A8D92), QColor(0x45484D), QColor(0x7D7F83), QColor(0x606266)};
    // Any state not named above, "normal" included, gets this set.
    return {QColor(0x9AA4B6), QColor(0x6F7A8E), QColor(0x464D5C), QColor(0x37404F),
            QColor(0xC9D0DC), QColor(0x353B47), QColor(0xC9A13E), QColor(0x3F9F4B)};
}

// The "system" badge: a blue disc with a four-pane window.
void drawSystemBadge(QPainter& p, const QPointF& centre, qreal radius, bool disabled)
{
    p.setPen(QPen(QColor(disabled ? 0x3A3C40 : 0x16324F), 0.8));
    p.setBrush(QColor(disabled ? 0x6A6C70 : 0x2D7FD3));
    p.drawEllipse(centre, radius, radius);
    // Two panes and one gap side by side span 2 * pane + gap, so starting at centre - pane - gap /
    // 2 centres the grid; with radius 6.5 the pane is 2.73 and the gap 0.78.
    const qreal pane = radius * 0.42;
    const qreal gap = radius * 0.12;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(disabled ? 0xA0A2A6 : 0xFFFFFF));
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 2; ++col) {
            const qreal x = centre.x() - pane - gap / 2 + col * (pane + gap);
            const qreal y = centre.y() - pane - gap / 2 + row * (pane + gap);
            p.drawRect(QRectF(x, y, pane, pane));
        }
    }
}

// A 2.5-inch solid-state disk seen from the front, 55 x 40 pixels.
QImage drawDisk(const QString& state, bool system)
{
    const DiskColors c = colorsFor(state);
    // A premultiplied ARGB image with a transparent fill keeps everything outside the body
    // see-through.
    QImage image(55 * kSupersample, 40 * kSupersample, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kSupersample, kSupersample);

    // Body with a soft shadow below it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // The shadow is the body's rectangle moved one unit right and two down, drawn first so the
    // body covers all but its lower-right rim.
    p.drawRoundedRect(QRectF(4, 7, 48, 30), 3.5, 3.5);
    QLinearGradient body(0, 5, 0, 35);
    body.setColorAt(0, c.bodyTop);
    body.setColorAt(1, c.bodyBottom);
    p.setPen(QPen(c.edge, 1.0));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(3, 5, 48, 30), 3.5, 3.5);

    // Screws in the corners.
    p.setPen(Qt::NoPen);
    p.setBrush(c.edge);
    for (const QPointF& s : {QPointF(6, 8), QPointF(48, 8), QPointF(6, 32), QPointF(48, 32)})
        p.drawEllipse(s, 0.9, 0.9);

    // Label with a chip and lines of print.
    p.setPen(Qt::NoPen);
    p.setBrush(c.label);
    p.drawRoundedRect(QRectF(9, 10, 29, 20), 1.5, 1.5);
    p.setBrush(c.labelText);
    p.drawRoundedRect(QRectF(12, 13, 7, 7), 1.0, 1.0);
    p.setBrush(c.label);
    // A label-coloured square inside the labelText one leaves a frame, which draws the chip as an
    // outline.
    p.drawRect(QRectF(13.5, 14.5, 4, 4));
    p.setBrush(c.labelText);
    p.drawRect(QRectF(21, 14, 14, 1.4));
    p.drawRect(QRectF(21, 17.5, 10, 1.4));
    p.drawRect(QRectF(12, 23, 23, 1.4));
    p.drawRect(QRectF(12, 26, 16, 1.4));

    // Connector on the right edge with its pins.
    p.setBrush(c.connector);
    p.drawRoundedRect(QRectF(42, 11, 6, 18), 1.0, 1.0);
    p.setBrush(c.pins);
    for (int i = 0; i < 6; ++i)
        p.drawRect(QRectF(43.5, 12.5 + i * 2.7, 3, 1.4));

    // Activity light.
    p.setBrush(c.led);
    p.drawEllipse(QPointF(41, 32), 1.3, 1.3);

    if (system)
        drawSystemBadge(p, QPointF(46.5, 7.5), 6.5, state == QLatin1String("disable"));
    // The painter must end before the image is scaled, or drawing still pending may be missing
    // from the scaled copy.
    p.end();
    // Smooth scaling averages each 4 x 4 block into one pixel, which gives the soft edges.
    return image.scaled(55, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The program icon: a disk card with the red Morvik label, on a dark tile.
QImage drawProgramIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 256-unit grid; for the 16-pixel icon the scale is 0.0625.
    p.scale(size / 256.0, size / 256.0);

    // Tile.
    QLinearGradient tile(0, 0, 0, 256);
    tile.setColorAt(0, QColor(0x3A4150));
    tile.setColorAt(1, QColor(0x1A1C22));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);
    QRadialGradient glow(QPointF(128, 96), 150);
    glow.setColorAt(0, QColor(255, 255, 255, 40));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    // The glow fills the same rounded tile over the gradient, lightening it around (128, 96) and
    // fading to nothing at radius 150.
    p.setBrush(glow);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 44, 44);

    // Disk card.
    QLinearGradient card(0, 52, 0, 204);
    card.setColorAt(0, QColor(0xE9ECF1));
    card.setColorAt(1, QColor(0xB4BBC7));
    p.setPen(QPen(QColor(0x22252C), 4));
    p.setBrush(card);
    p.drawRoundedRect(QRectF(40, 56, 176, 144), 14, 14);

    // Connector.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2B2E36));
    p.drawRoundedRect(QRectF(186, 82, 20, 92), 4, 4);
    p.setBrush(QColor(0xE2B64A));
    for (int i = 0; i < 7; ++i)
        p.drawRoundedRect(QRectF(191, 88 + i * 12, 10, 6), 1.5, 1.5);

    // Label with the letter M.
    p.setBrush(QColor(0xC80F23));
    p.drawRoundedRect(QRectF(56, 72, 116, 112), 10, 10);
    QPainterPath m;
    m.moveTo(80, 162);
    m.lineTo(80, 96);
    m.lineTo(114, 138);
    m.lineTo(148, 96);
    m.lineTo(148, 162);
    // The M is an open path, stroked rather than filled, with round caps and joins at its ends and
    // corners.
    p.setPen(QPen(Qt::white, 15, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(m);

    // Activity light.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6CF07A));
    p.drawEllipse(QPointF(64, 190), 5, 5);
    p.end();
    return image;
}

bool savePng(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG"))
        return true;
    std::fprintf(stderr, "drawpictures: cannot write %s\n", qPrintable(path));
    return false;
}

// An icon file holding one PNG-compressed picture per size.
bool saveIco(const std::vector<QImage>& images, const QString& path)
{
    // Each size is stored as a complete PNG file, which the icon format accepts in place of a
    // bitmap.
    std::vector<QByteArray> pngs;
    for (const QImage& image : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pngs.push_back(png);
    }

    QByteArray ico;
    // ICO fields are little-endian, so the low byte goes first.
    auto put16 = [&ico](quint16 v) { ico.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) {
        put16(quint16(v & 0xFFFF));
        put16(quint16(v >> 16));
    };
    put16(0);                      // reserved
    put16(1);                      // type: icon
    put16(quint16(images.size())); // number of pictures
    // The first picture follows the 6-byte header and one 16-byte entry per picture; with the 7
    // sizes from main it starts at byte 118, and each later picture follows the bytes of the one
    // before.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int w = images[i].width();
        const int h = images[i].height();
        // The size byte holds 0 to 255, so 256 is written as 0.
        ico.append(char(w >= 256 ? 0 : w)); // 0 stands for 256
        ico.append(char(h >= 256 ? 0 : h));
        ico.append(char(0)); // no palette
        ico.append(char(0)); // reserved
        put16(1);            // colour planes
        put16(32);           // bits per pixel
        put32(quint32(pngs[i].size()));
        put32(offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        ico.append(png);

    QFile file(path);
    // A short write counts as a failure, just like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size()) {
        std::fprintf(stderr, "drawpictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: drawpictures <output directory>\n");
        // Exit code 2 means wrong usage; 1 means a failure while writing.
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath of "." creates the directory itself with any missing parents, and succeeds when it
    // already exists.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "drawpictures: cannot create %s\n", argv[1]);
        return 1;
    }

    bool ok = true;
    const struct {
        const char* state;
        const char* disk;
        const char* systemDisk;
    } pictures[] = {
        {"normal", "device.png", "device_win.png"},
        {"hover", "device_hover.png", "device_win_hover1.png"},
        {"click", "device_click.png", "device_win_click.png"},
        {"disable", "device_disable.png", "device_win_disable.png"},
    };
    for (const auto& pic : pictures) {
        const QString state = QLatin1String(pic.state);
        // ok &= keeps going after a failure, so every picture is tried and each failed one is
        // reported.
        ok &= savePng(drawDisk(state, false), out.filePath(QLatin1String(pic.disk)));
        ok &= savePng(drawDisk(state, true), out.filePath(QLatin1String(pic.systemDisk)));
    }

    // The 256-pixel icon is also saved on its own as a PNG.
    ok &= savePng(drawProgramIcon(256), out.filePath(QStringLiteral("morvik.png")));
    std::vector<QImage> icons;
    // Each size is drawn afresh at its own pixel count, not scaled from the 256-pixel one.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icons.push_back(drawProgramIcon(size));
    ok &= saveIco(icons, out.filePath(QStringLiteral("morvik.ico")));
    return ok ? 0 : 1;
}
