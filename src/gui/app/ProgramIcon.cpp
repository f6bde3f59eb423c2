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
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient g(0, 0, 64, 64);
    g.setColorAt(0.0, QColor(0xF4, 0xA2, 0x3A));
    g.setColorAt(1.0, QColor(0xC8, 0x3E, 0x4D));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
    // A stack of three prints, as on the banner.
    for (int i = 2; i >= 0; --i) {
        const QRectF r(9 + i * 5, 14 + i * 4, 32, 25);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.fillRect(r.adjusted(3, 3, -3, -7), QColor(0x4C, 0x8E, 0xC8 - i * 20));
    }
    return pixmap;
}

} // namespace

QIcon ProgramIcon()
{
    QIcon drawn;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        drawn.addPixmap(drawnIcon(size));
    return QIcon::fromTheme(DesktopEntryId(), drawn);
}
