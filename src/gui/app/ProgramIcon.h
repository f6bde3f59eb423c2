#pragma once
// The program's icon on every window: the installed theme icon named after the desktop entry,
// or, where none is installed (a build tree), the same stack of prints drawn in code.

#include <QIcon>
#include <QString>

// The desktop entry's id, which is also the icon's name and the windows' desktop file name.
inline QString DesktopEntryId() { return QStringLiteral("nl.kiekjesbode.Kiekjesbode"); }

QIcon ProgramIcon();

class QPainter;
class QLinearGradient;
class QPointF;
class QRectF;

// The program's colours, from orange at `start` to red at `end` (banner and icon).
QLinearGradient BrandGradient(const QPointF &start, const QPointF &end);
// Three prints stacked away from the viewer by `step` each, the front one at `front`; the
// picture on each leaves `inset` at the sides and the top and `bottom` below.
void PaintPrintStack(QPainter &p, const QRectF &front, const QPointF &step, qreal inset, qreal bottom);
