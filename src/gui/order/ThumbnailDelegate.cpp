/*
 * Draws the order list's Naam cells with a square thumbnail to the left of the text, and switches
 * that display on and off for a tree view. TThumbnailDelegate reads ThumbnailRole from the model.
 * An image is drawn as the picture, the ThumbnailBroken value gives a broken-picture sign, and any
 * other value gives a placeholder. TOrderListThumbnails owns the store that makes the pictures
 * and, while shown, attaches it to the model and the delegate to the Naam column. It also repaints
 * that column as pictures arrive and widens the column for the picture, then narrows it back.
 */
#include "ThumbnailDelegate.h"

#include "imaging/ThumbnailCache.h"
#include "imaging/Thumbnails.h"
#include "order/TOrderModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>

TThumbnailDelegate::TThumbnailDelegate(int side, QObject *parent) : QStyledItemDelegate(parent), m_side(side) {}

QSize TThumbnailDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The width grows by the picture, the left margin and the gap; the height becomes at least the
    // picture plus a margin above and below, so rows grow while thumbnails are shown.
    size.setWidth(size.width() + m_side + Margin + Gap);
    size.setHeight(std::max(size.height(), m_side + 2 * Margin));
    return size;
}

void TThumbnailDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    // opt carries the index's state for the background. The text is later drawn from a fresh copy
    // of option, because the base paint initialises its own.
    initStyleOption(&opt, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The row's background (selection included) under the whole cell, the picture on it,
    // then the text as the plain list draws it, moved right of the picture.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    // The square sits Margin pixels from the cell's left edge and is centred vertically; it can be
    // taller than the cell, which is what clip checks.
    const QRect square(opt.rect.left() + Margin, opt.rect.top() + (opt.rect.height() - m_side) / 2, m_side, m_side);
    const QVariant v = index.data(TOrderModel::ThumbnailRole);
    // A plain copy of the pixels where the picture has its own size (the usual case): no
    // clipping, no transformation.
    const bool clip = !opt.rect.contains(square);
    if (clip) {
        painter->save();
        painter->setClipRect(opt.rect);
    }
    if (v.typeId() == QMetaType::QImage) {
        const QImage picture = v.value<QImage>();
        // deviceIndependentSize is the pixel size divided by the image's device pixel ratio, so a
        // high-DPI picture is measured at its logical size.
        const QSize natural = picture.deviceIndependentSize().toSize();
        // A picture that fits is drawn at its own size, and a larger one is scaled down keeping
        // its aspect ratio. With a side of 64, a 96×64 picture becomes 64×42 and is centred,
        // leaving 11 pixels above and below.
        const QSize size = natural.width() <= m_side && natural.height() <= m_side
                               ? natural
                               : natural.scaled(square.size(), Qt::KeepAspectRatio);
        const QRect target(square.left() + (square.width() - size.width()) / 2,
                           square.top() + (square.height() - size.height()) / 2, size.width(), size.height());
        // Smooth scaling is switched on only when the size changes, and save and restore keep it
        // from affecting later drawing.
        if (size != natural) {
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(target, picture);
            painter->restore();
        } else {
            painter->drawImage(target, picture);
        }
    } else if (v.toInt() == TOrderModel::ThumbnailBroken) {
        PaintBroken(*painter, square);
    } else {
        PaintPlaceholder(*painter, square);
    }
    if (clip)
        painter->restore();
    QStyleOptionViewItem text = option;
    // The text starts Gap pixels right of the picture but never past the cell's right edge, so a
    // narrow cell gets an empty rather than an inverted rectangle.
    text.rect.setLeft(std::min(option.rect.right(), square.right() + 1 + Gap));
    QStyledItemDelegate::paint(painter, text, index);
}

void TThumbnailDelegate::PaintPlaceholder(QPainter &p, const QRect &square)
{
    // Drawn for every row scrolled past before its picture comes: two plain rectangles.
    const QRect r = square.adjusted(4, 8, -4, -8);
    // Inset 4 pixels at the sides and 8 at the top and bottom; the second fill, one pixel further
    // in, leaves a 1-pixel grey border.
    p.fillRect(r, QColor(200, 200, 200));
    p.fillRect(r.adjusted(1, 1, -1, -1), QColor(240, 240, 240));
}

void TThumbnailDelegate::PaintBroken(QPainter &p, const QRect &square)
{
    // save and restore keep the antialiasing, pens and brushes set here from reaching the text
    // drawn afterwards.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(square).adjusted(8.5, 12.5, -8.5, -12.5);
    // A picture frame with a mountain, torn diagonally, and a red cross in its corner.
    p.setPen(QPen(QColor(130, 130, 130), 1.5));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(r);
    QPolygonF hill;
    hill << QPointF(r.left() + 2, r.bottom() - 2) << QPointF(r.left() + r.width() * 0.35, r.top() + r.height() * 0.45)
         << QPointF(r.left() + r.width() * 0.55, r.bottom() - 2);
    p.setBrush(QColor(170, 190, 170));
    p.setPen(Qt::NoPen);
    p.drawPolygon(hill);
    p.setPen(QPen(QColor(130, 130, 130), 1.5));
    p.drawLine(QPointF(r.center().x() + 4, r.top()), QPointF(r.center().x() - 2, r.center().y()));
    p.drawLine(QPointF(r.center().x() - 2, r.center().y()), QPointF(r.center().x() + 6, r.bottom()));
    // The badge's diameter is 40% of the frame's shorter side. Its box starts 0.6 c left of the
    // frame's right edge and 0.4 c above its top, so it overhangs the top-right corner by 0.4 c
    // each way.
    const qreal c = std::min(r.width(), r.height()) * 0.4;
    const QRectF cross(r.right() - c * 0.6, r.top() - c * 0.4, c, c);
    p.setBrush(QColor(200, 40, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(cross);
    p.setPen(QPen(Qt::white, 1.6));
    // The white cross is inset 30% of the badge's size on every side.
    const QRectF in = cross.adjusted(c * 0.3, c * 0.3, -c * 0.3, -c * 0.3);
    p.drawLine(in.topLeft(), in.bottomRight());
    p.drawLine(in.topRight(), in.bottomLeft());
    p.restore();
}

// A null cache is replaced by a fresh one of its own.
TOrderListThumbnails::TOrderListThumbnails(QTreeView *view, TOrderModel *model, std::shared_ptr<TThumbnailCache> cache,
                                           QObject *parent)
    : QObject(parent), m_view(view), m_model(model),
      m_cache(cache ? std::move(cache) : std::make_shared<TThumbnailCache>())
{
}

TOrderListThumbnails::~TOrderListThumbnails()
{
    // Only its own store and delegate are detached, so a model or view given others since is left
    // alone. The store is owned here and the delegate is a child of this object, so neither may
    // stay in use after this object is gone.
    if (m_shown && m_model->Thumbnails() == m_store.get())
        m_model->SetThumbnails(nullptr);
    if (m_view && m_view->itemDelegateForColumn(TOrderModel::ColNaam) == m_delegate)
        m_view->setItemDelegateForColumn(TOrderModel::ColNaam, nullptr);
}

void TOrderListThumbnails::SetShown(bool shown)
{
    // Asking for the current state does nothing; m_shown is set even before the view is checked.
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (!m_view)
        return;
    if (shown) {
        if (!m_store) {
            // The store is made on the first show with the view's device pixel ratio; a hide keeps
            // it and only clears it.
            m_store = std::make_unique<TThumbnailStore>(ThumbnailSide, m_view->devicePixelRatioF(), m_cache);
            // Only the Naam cells in view are drawn again when pictures arrive.
            connect(m_store.get(), &TThumbnailStore::picturesArrived, this, [this] {
                if (!m_view || !m_shown)
                    return;
                QWidget *viewport = m_view->viewport();
                const int x = m_view->columnViewportPosition(TOrderModel::ColNaam);
                // Only a strip the width of the Naam column, across the viewport's full height, is
                // repainted.
                viewport->update(QRect(x, 0, m_view->columnWidth(TOrderModel::ColNaam), viewport->height()));
            });
        }
        if (!m_delegate)
            m_delegate = new TThumbnailDelegate(ThumbnailSide, this);
        m_model->SetThumbnails(m_store.get());
        m_view->setItemDelegateForColumn(TOrderModel::ColNaam, m_delegate);
        // The Naam column makes room for the picture when it is too narrow to show a name
        // beside it; switched off again, it gets its width back unless the user changed it.
        const int padding = 2 * m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 12;
        // The needed width adds the picture, its margin and gap, the width of a sample name, and
        // both focus-frame margins plus 12 pixels.
        const int needed = ThumbnailSide + TThumbnailDelegate::Margin + TThumbnailDelegate::Gap
                           + m_view->fontMetrics().horizontalAdvance(QStringLiteral("IMG_0000 (00)")) + padding;
        const int width = m_view->columnWidth(TOrderModel::ColNaam);
        if (width < needed) {
            // Both widths are kept so that hiding can tell whether the user has resized the column
            // since.
            m_widenedFrom = width;
            m_widenedTo = needed;
            m_view->setColumnWidth(TOrderModel::ColNaam, needed);
        }
    } else {
        m_model->SetThumbnails(nullptr);
        m_view->setItemDelegateForColumn(TOrderModel::ColNaam, nullptr);
        // The old width comes back only while the column still has the widened width. The reset to
        // -1 means a later hide never restores a stale width.
        if (m_widenedFrom >= 0 && m_view->columnWidth(TOrderModel::ColNaam) == m_widenedTo)
            m_view->setColumnWidth(TOrderModel::ColNaam, m_widenedFrom);
        m_widenedFrom = -1;
        // Clearing on hide drops the pictures made so far; the store itself stays for the next
        // show.
        if (m_store)
            m_store->Clear();
    }
    // The rows take the new height.
    m_view->doItemsLayout();
    m_view->viewport()->update();
}
