// Draws the program folder's pictures at build time: the five node icons,
// the four toolbar pictures (on silver, the colour drawn transparent) and the
// application icon. Shapes only, no fonts.
//   make_icons OUTFOLDER

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>
#include <functional>

namespace {

// Background of the toolbar pictures.
const QColor silver(192, 192, 192);
const QColor ink(40, 40, 40);

// Coordinates are on a 16 by 16 grid, which draw scales to the picture size.
void padlock(QPainter& p, bool closed, QColor disc)
{
    // Shackle: a thick arch, its right leg lifted out of the body when open.
    QPen shackle(QColor(110, 110, 120), 1.6);
    p.setPen(shackle);
    p.setBrush(Qt::NoBrush);
    QPainterPath arch;
    const double lift = closed ? 0 : 1.5;
    arch.moveTo(4.5, 8);
    arch.lineTo(4.5, 5);
    // Starts at the left and sweeps clockwise over the top to the right: a half circle 6 wide.
    arch.arcTo(4.5, 1.5 - lift, 6, 6, 180, -180);
    // When closed, the right leg goes down to y 8, inside the body's top at 7.5. When open, the
    // arch is raised by 1.5 and the right leg ends at 2.5, well clear of the body.
    arch.lineTo(10.5, closed ? 8 : 4 - lift);
    p.drawPath(arch);
    // Body.
    p.setPen(QPen(QColor(120, 90, 10), 0.8));
    p.setBrush(QColor(230, 180, 40));
    p.drawRoundedRect(QRectF(2.5, 7.5, 10, 7), 1, 1);
    // Disc: red on the closed padlock, green on the open one.
    p.setPen(QPen(ink, 0.6));
    p.setBrush(disc);
    // The disc overlaps the body's lower right corner and ends at 15.5, inside the grid.
    p.drawEllipse(QRectF(9.5, 9.5, 6, 6));
}

void page(QPainter& p)
{
    p.setPen(QPen(ink, 0.8));
    p.setBrush(Qt::white);
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(10, 1.5);
    sheet.lineTo(12.5, 4);
    sheet.lineTo(12.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.setPen(QPen(QColor(90, 110, 160), 0.8));
    // Four text lines, at y 5.5, 7.5, 9.5 and 11.5.
    for (double y = 5.5; y < 13; y += 2)
        p.drawLine(QPointF(5, y), QPointF(11, y));
}

void arrow(QPainter& p, QColor colour, bool outward)
{
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Outward points up and right, with its head at (14, 5). Inward points down and left, with its
    // head at (8, 11).
    if (outward) {
        p.drawLine(QPointF(8, 11), QPointF(14, 5));
        p.drawLine(QPointF(10, 5), QPointF(14, 5));
        p.drawLine(QPointF(14, 5), QPointF(14, 9));
    } else {
        p.drawLine(QPointF(14, 5), QPointF(8, 11));
        p.drawLine(QPointF(8, 7), QPointF(8, 11));
        p.drawLine(QPointF(8, 11), QPointF(12, 11));
    }
}

void questionMark(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    QPainterPath hook;
    hook.moveTo(4.5, 5.5);
    // The sweep of -230 degrees goes past the right side to -50 degrees, below it, where the line
    // down to the stem begins.
    hook.arcTo(4.5, 1.5, 7, 7, 180, -230);
    hook.lineTo(8, 10);
    // Drawn twice: a thick dark pen gives the outline and a thinner yellow pen on top gives the
    // fill. The round cap turns each point into a dot.
    p.setPen(QPen(QColor(120, 90, 0), 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(hook);
    p.drawPoint(QPointF(8, 13.5));
    p.setPen(QPen(QColor(250, 220, 30), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(hook);
    p.drawPoint(QPointF(8, 13.5));
}

void handWithSheet(QPainter& p)
{
    p.setPen(QPen(ink, 0.7));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 1.5, 8, 9));
    p.setPen(QPen(QColor(90, 110, 160), 0.8));
    for (double y = 3.5; y < 9; y += 2)
        p.drawLine(QPointF(7, y), QPointF(12, y));
    // The hand holding the sheet from below.
    p.setPen(QPen(QColor(130, 80, 40), 0.7));
    p.setBrush(QColor(240, 190, 150));
    QPainterPath hand;
    hand.moveTo(1.5, 14.5);
    hand.lineTo(1.5, 10.5);
    hand.lineTo(6, 8.5);
    hand.lineTo(9.5, 9.5);
    hand.lineTo(9.5, 11);
    hand.lineTo(7, 11.5);
    hand.lineTo(7.5, 14.5);
    // Drawn after the sheet so that it covers the sheet's lower edge.
    hand.closeSubpath();
    p.drawPath(hand);
}

bool draw(const QString& folder, const char* name, int size, QColor background,
          const std::function<void(QPainter&)>& paint, const char* format)
{
    // Only a background with alpha gets an alpha format, so the BMP pictures are opaque.
    QImage image(size, size, background.alpha() < 255 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter p(&image);
        // Without antialiasing every pixel is either the background or a pen or brush colour, so
        // the silver of the toolbar pictures is never blended into near-silver edges.
        p.setRenderHint(QPainter::Antialiasing, background.alpha() < 255);
        // 64 gives a scale of 4, 128 gives 8.
        p.scale(size / 16.0, size / 16.0);
        paint(p);
    }
    const QString file = folder + "/" + name;
    if (!image.save(file, format)) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

}  // namespace

// Exits with 2 on wrong usage, 1 when any picture could not be written, else 0.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons OUTFOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QColor red(210, 30, 30), green(30, 160, 50);
    // &= keeps drawing after a failure, so every file that cannot be written is reported.
    bool ok = true;
    // Node icons, on the tree's white.
    ok &= draw(
        out, "unlock.bmp", 16, Qt::white, [&](QPainter& p) { padlock(p, false, green); }, "BMP");
    ok &= draw(
        out, "lock.bmp", 16, Qt::white, [&](QPainter& p) { padlock(p, true, red); }, "BMP");
    ok &= draw(
        out, "doc.bmp", 16, Qt::white, [](QPainter& p) { page(p); }, "BMP");
    ok &= draw(
        out, "int.bmp", 16, Qt::white,
        [](QPainter& p) {
            page(p);
            arrow(p, QColor(30, 90, 200), false);
        },
        "BMP");
    ok &= draw(
        out, "ext.bmp", 16, Qt::white,
        [](QPainter& p) {
            page(p);
            arrow(p, QColor(200, 90, 30), true);
        },
        "BMP");
    // Toolbar pictures, on silver.
    ok &= draw(
        out, "properties.bmp", 16, silver, [](QPainter& p) { handWithSheet(p); }, "BMP");
    ok &= draw(
        out, "toolbar-lock.bmp", 16, silver, [&](QPainter& p) { padlock(p, true, red); }, "BMP");
    ok &= draw(
        out, "toolbar-unlock.bmp", 16, silver, [&](QPainter& p) { padlock(p, false, green); }, "BMP");
    ok &= draw(
        out, "help.bmp", 16, silver, [](QPainter& p) { questionMark(p); }, "BMP");
    // The application icon.
    for (int size : {64, 128})
        ok &= draw(
            out, size == 64 ? "tavrel.png" : "tavrel-128.png", size, Qt::transparent,
            [&](QPainter& p) { padlock(p, true, red); }, "PNG");
    return ok ? 0 : 1;
}
