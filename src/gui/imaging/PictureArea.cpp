/*
 * Implements TPictureArea. setPicture stores the picture, bars and finish, then calls compose.
 * compose builds m_shown through ComposeForShowing and hands it to showScaled, which makes the
 * pixmap m_scaled in device pixels that paintEvent draws at pictureRect. m_composedFor records
 * whether m_shown is a sample for one target size, which is halved by averaging, or the full
 * picture, which is scaled smoothly. resizeEvent chooses between rescaling and composing again.
 * Resizes and polished children re-place the progress bars along the bottom edge.
 */
#include "PictureArea.h"

#include "app/Errors.h"
#include "app/Prompts.h"
#include "imaging/UBitmapFunctions.h"

#include <QChildEvent>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The source index of sample i of n over an extent of `extent`: floor((i + 0.5) * extent / n).
inline int sourceIndex(int i, int n, int extent)
{
    // Uses integers only: (2i + 1) * extent / 2n is floor((i + 0.5) * extent / n). The 64-bit
    // product cannot overflow. Example with extent 10 and n 2: i 0 gives 10 / 4 = 2, and i 1 gives
    // 30 / 4 = 7. Because 2i + 1 ≤ 2n - 1, the index is always below extent.
    return int((int64_t(2 * i + 1) * extent) / (int64_t(2) * n));
}

// Whether the picture is much larger than the shown size, so that it is sampled first.
bool sampledFirst(const QImage &picture, const QSize &target)
{
    // Both sides must exceed four times the target. A 4000 by 3000 picture for 800 by 600 is
    // sampled, because 4000 > 3200 and 3000 > 2400.
    return picture.width() > 4 * target.width() && picture.height() > 4 * target.height();
}

} // namespace

TPictureArea::TPictureArea(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(32, 32);
}

void TPictureArea::setPicture(const QImage &picture, const TPrintAreaBars &bars, int afwerking)
{
    m_picture = picture;
    m_bars = bars;
    m_afwerking = afwerking;
    // The failure is reported only after the new state is stored and a repaint is requested.
    const QString failure = compose();
    update();
    if (!failure.isEmpty())
        TMessageBox::error(window(), QStringLiteral("Het afdrukgebied en de afwerking kunnen niet getoond worden.\r") + failure);
}

QRect TPictureArea::pictureRect() const
{
    // The area minus Margin on each side. It is empty when the widget is no larger than twice the
    // margin.
    const QRect area = rect().adjusted(Margin, Margin, -Margin, -Margin);
    if (m_picture.isNull() || area.isEmpty())
        return {};
    // Example: 4000 by 3000 in a 600 by 400 area gives 533 by 400, centred with about 33 pixels
    // spare on each side.
    const QSize size = m_picture.size().scaled(area.size(), Qt::KeepAspectRatio);
    QRect r(QPoint(0, 0), size);
    r.moveCenter(area.center());
    return r;
}

QSize TPictureArea::targetPixels() const
{
    const QRect target = pictureRect();
    const qreal ratio = devicePixelRatioF();
    // Logical pixels times the device pixel ratio, at least 1 each way. For example, 533 by 400 at
    // ratio 1.5 gives 800 by 600.
    return {std::max(1, int(std::lround(target.width() * ratio))), std::max(1, int(std::lround(target.height() * ratio)))};
}

QImage TPictureArea::SampleDown(const QImage &picture, const QSize &size)
{
    if (picture.isNull() || size.isEmpty())
        return {};
    // In BGR888 every pixel is exactly 3 bytes, which the 3-byte copies below rely on.
    const QImage from = picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);
    QImage to(size, QImage::Format_BGR888);
    if (to.isNull())
        return {};
    // The byte offset of each output column's source pixel is worked out once and reused for every
    // row.
    std::vector<qsizetype> columns(size_t(size.width()));
    for (int x = 0; x < size.width(); ++x)
        columns[size_t(x)] = qsizetype(sourceIndex(x, size.width(), from.width())) * 3;
    for (int y = 0; y < size.height(); ++y) {
        // Rows are reached through the scan line, so any padding at the end of a row is skipped.
        const uint8_t *in = from.constScanLine(sourceIndex(y, size.height(), from.height()));
        uint8_t *out = to.scanLine(y);
        for (qsizetype offset : columns) {
            std::memcpy(out, in + offset, 3);
            out += 3;
        }
    }
    return to;
}

TPrintAreaBars TPictureArea::SampledBars(const TPrintAreaBars &bars, int sampled)
{
    // With no bars, no extent or no samples, empty bars come back.
    if (bars.kind == TPrintAreaBars::None || bars.extent <= 0 || sampled <= 0)
        return {};
    // The first sample whose source lies at or past `edge`.
    const auto firstAtOrPast = [&](int edge) {
        int i = 0;
        // Example: extent 1000, 200 samples, leading 100. Sample 19 comes from 39 * 1000 / 400 =
        // 97, below the edge. Sample 20 comes from 102, so leading becomes 20.
        while (i < sampled && sourceIndex(i, sampled, bars.extent) < edge)
            ++i;
        return i;
    };
    TPrintAreaBars result;
    result.kind = bars.kind;
    result.extent = sampled;
    // A sampled pixel lies in a bar exactly when its source pixel does. Masking the sample
    // therefore matches sampling the masked full picture.
    result.leading = firstAtOrPast(bars.leading);
    result.trailingStart = firstAtOrPast(bars.trailingStart);
    return result;
}

QImage TPictureArea::HalveByAveraging(const QImage &picture)
{
    const QImage from = picture.format() == QImage::Format_BGR888 ? picture : picture.convertToFormat(QImage::Format_BGR888);
    // An odd last row or column is dropped: 801 by 601 gives 400 by 300.
    const int w = from.width() / 2, h = from.height() / 2;
    // A picture less than two pixels wide or high is returned converted but not halved.
    if (w == 0 || h == 0)
        return from;
    QImage to(w, h, QImage::Format_BGR888);
    if (to.isNull())
        return {};
    for (int y = 0; y < h; ++y) {
        const uint8_t *a = from.constScanLine(2 * y);
        const uint8_t *b = from.constScanLine(2 * y + 1);
        uint8_t *out = to.scanLine(y);
        // a and b step 6 bytes, two source pixels, for each output pixel.
        for (int x = 0; x < w; ++x, a += 6, b += 6, out += 3)
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t((unsigned(a[c]) + a[c + 3] + b[c] + b[c + 3] + 2) / 4);
    }
    return to;
}

QImage TPictureArea::ComposeForShowing(const QImage &picture, const TPrintAreaBars &bars, int afwerking, const QSize &target)
{
    if (picture.isNull() || target.isEmpty())
        return {};
    QImage working;
    if (sampledFirst(picture, target)) {
        // Sampling at twice the target lets the later halving give the target exactly. For
        // example, 800 by 600 is sampled at 1600 by 1200.
        working = SampleDown(picture, target * 2);
        // Column bars are mapped against the sample's width, and row bars against its height.
        const int sampled = bars.kind == TPrintAreaBars::Columns ? working.width() : working.height();
        PaintPrintAreaMask(working, SampledBars(bars, sampled));
    } else {
        working = picture;  // shared until the mask or the finish paints on it
        PaintPrintAreaMask(working, bars);
    }
    // The finish preview is applied in both branches, after the mask.
    ApplyFinishPreview(working, afwerking);
    return working;
}

QString TPictureArea::compose()
{
    // With no picture or no room, nothing is composed. The empty pixmap makes paintEvent draw
    // nothing.
    if (m_picture.isNull() || pictureRect().isEmpty()) {
        m_shown = m_picture;
        m_composedFor = QSize();
        m_scaled = QPixmap();
        return {};
    }
    const QSize target = targetPixels();
    QString failure;
    try {
        m_shown = ComposeForShowing(m_picture, m_bars, m_afwerking, target);
        // m_composedFor is set only for a sample, so an empty size means m_shown is the full
        // picture.
        m_composedFor = sampledFirst(m_picture, target) ? target : QSize();
    } catch (const EOutOfMemory &e) {
        // The picture itself is kept and shown, without the mask and the finish.
        failure = e.message();
        m_shown = m_picture;
        m_composedFor = QSize();
    }
    showScaled();
    return failure;
}

void TPictureArea::showScaled()
{
    const QSize target = targetPixels();
    // A sample made for this target halves to exactly the target. Otherwise the full picture is
    // scaled smoothly. Ignoring the aspect ratio is harmless because the target already has the
    // picture's proportions.
    const QImage scaled = !m_composedFor.isEmpty() ? HalveByAveraging(m_shown)
                                                   : m_shown.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_scaled = QPixmap::fromImage(scaled);
    // With the ratio set, the pixmap's logical size equals the size of pictureRect.
    m_scaled.setDevicePixelRatio(devicePixelRatioF());
}

void TPictureArea::paintEvent(QPaintEvent *)
{
    if (m_scaled.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(pictureRect().topLeft(), m_scaled);
}

void TPictureArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A picture painted at its own size is only scaled anew; a sampled one is sampled anew.
    if (!m_shown.isNull() && m_composedFor.isEmpty() && !pictureRect().isEmpty()
        && !sampledFirst(m_picture, targetPixels()))
        showScaled();
    else
        compose();
    placeProgressBars();
}

void TPictureArea::childEvent(QChildEvent *event)
{
    QWidget::childEvent(event);
    // ChildPolished arrives when a child such as a progress bar is added, so new bars are placed
    // without waiting for a resize.
    if (event->type() == QEvent::ChildPolished)
        placeProgressBars();
}

void TPictureArea::placeProgressBars()
{
    constexpr int BarHeight = 16;
    // Example: a 400 by 300 area gives a bar at (8, 276), 384 wide and 16 high.
    const QRect bar(Margin + 4, height() - Margin - BarHeight - 4, width() - 2 * Margin - 8, BarHeight);
    // Only direct child progress bars are placed, and all of them get the same rectangle.
    for (QProgressBar *b : findChildren<QProgressBar *>(Qt::FindDirectChildrenOnly))
        b->setGeometry(bar);
}
