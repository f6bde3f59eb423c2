/*
 * Draws the program's own picture: BrandGradient gives the orange-to-red fill, PaintPrintStack
 * paints three framed prints from the back one to the front one, so each covers the one behind it,
 * and ProgramIcon renders both into pixmaps of seven sizes as the fallback for the theme icon.
 */
#include "ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

QPixmap drawnIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything is drawn on a 64-unit grid scaled to the pixmap, so a 16 px icon scales by 0.25
    // and a 256 px one by 4.
    p.scale(size / 64.0, size / 64.0);
    p.setPen(Qt::NoPen);
    p.setBrush(BrandGradient(QPointF(0, 0), QPointF(64, 64)));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    PaintPrintStack(p, QRectF(9, 14, 32, 25), QPointF(5, 4), 3, 7); // as on the banner
    return pixmap;
}

} // namespace

QLinearGradient BrandGradient(const QPointF &start, const QPointF &end)
{
    QLinearGradient g(start, end);
    g.setColorAt(0.0, QColor(0xF4, 0xA2, 0x3A));
    g.setColorAt(1.0, QColor(0xC8, 0x3E, 0x4D));
    return g;
}

void PaintPrintStack(QPainter &p, const QRectF &front, const QPointF &step, qreal inset, qreal bottom)
{
    for (int i = 2; i >= 0; --i) {
        const QRectF r = front.translated(step * i);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(r);
        // The blue of each picture drops by 20 per step back: 0xC8 on the front print, 0xC8 - 40
        // on the last one.
        p.fillRect(r.adjusted(inset, inset, -inset, -bottom), QColor(0x4C, 0x8E, 0xC8 - i * 20));
    }
}

QIcon ProgramIcon()
{
    QIcon drawn;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        drawn.addPixmap(drawnIcon(size));
    return QIcon::fromTheme(DesktopEntryId(), drawn);
}
