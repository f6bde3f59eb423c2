/*
 * Works out where the white bars of the print-area mask fall and paints them. Both bar functions
 * compare the picture's proportions with the format's (lengte over breedte, with the long side
 * running along the picture's longer side) and put bars on both ends of the direction that is too
 * long. The main window rounds the print area to whole pixels and splits the rest evenly, while
 * the enlarged view rounds each bar edge on its own. PaintPrintAreaMask takes the result, already
 * clamped to the picture.
 */
#include "PrintAreaMask.h"

#include "app/DateTime.h"
#include "app/Errors.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool hasMask(int width, int height, double breedte, double lengte)
{
    // NaN or infinite sides also give no mask.
    return width >= 1 && height >= 1 && lengte >= 1.0 && breedte > 0.0 && std::isfinite(lengte)
           && std::isfinite(breedte);
}

TPrintAreaBars bars(TPrintAreaBars::Kind kind, int extent, int64_t leading, int64_t trailingStart)
{
    TPrintAreaBars result;
    result.kind = kind;
    result.extent = extent;
    // Clamping keeps both edges in 0..extent, so a negative or oversized bar never reaches outside
    // the picture.
    result.leading = int(std::clamp<int64_t>(leading, 0, extent));
    result.trailingStart = int(std::clamp<int64_t>(trailingStart, 0, extent));
    return result;
}

// Bars of m columns or rows on both sides.
TPrintAreaBars evenBars(TPrintAreaBars::Kind kind, int extent, int64_t m)
{
    return bars(kind, extent, m, int64_t(extent) - m);
}

// Bars from a floating bar size c: 0 .. ceil(c) - 1 and round(end - c) .. extent - 1.
TPrintAreaBars floatingBars(TPrintAreaBars::Kind kind, int extent, double end, double c)
{
    // Example: c = 100.4 on an extent of 800 gives leading 101 and trailingStart Round(699.6); an
    // exact c = 100 gives 100 and 700.
    return bars(kind, extent, int64_t(std::ceil(c)), Round(end - c));
}

} // namespace

TPrintAreaBars MainWindowMaskBars(int width, int height, double breedte, double lengte)
{
    if (!hasMask(width, height, breedte, lengte))
        return {};
    const double W = width, H = height, S = breedte, L = lengte;
    if (H <= W) {
        // Example: an 800 x 400 picture and a 10 x 15 format give a print 400 · 1.5 = 600 wide, so
        // columns of Round(200 / 2) = 100 each side: leading 100, trailingStart 700. A 600 x 400
        // picture gets m = 0 and no bars.
        if (H * (L / S) <= W)
            return evenBars(TPrintAreaBars::Columns, width, Round((W - double(Round(H * (L / S)))) / 2));
        return evenBars(TPrintAreaBars::Rows, height, Round((H - double(Round(W * (S / L)))) / 2));
    }
    if (W * (L / S) <= H)
        return evenBars(TPrintAreaBars::Rows, height, Round((H - double(Round(W * (L / S)))) / 2));
    return evenBars(TPrintAreaBars::Columns, width, Round((W - double(Round(H * (S / L)))) / 2));
}

TPrintAreaBars EnlargedViewMaskBars(int width, int height, double breedte, double lengte)
{
    if (!hasMask(width, height, breedte, lengte))
        return {};
    const double W = width, H = height, S = breedte, L = lengte, r = L / S;
    if (H <= W) {
        if (H * r <= W)
            return floatingBars(TPrintAreaBars::Columns, width, W, (W - H * r) / 2);
        return floatingBars(TPrintAreaBars::Rows, height, H + 1, ((H + 1) - (W + 1) * (S / L)) / 2);
    }
    if (W * r <= H)
        return floatingBars(TPrintAreaBars::Rows, height, H, (H - W * r) / 2);
    return floatingBars(TPrintAreaBars::Columns, width, W, (W - H * (S / L)) / 2);
}

void PaintPrintAreaMask(QImage &picture, const TPrintAreaBars &bars)
{
    if (bars.isEmpty() || picture.isNull())
        return;
    const bool columns = bars.kind == TPrintAreaBars::Columns;
    // Bars computed for a picture of another size are ignored rather than painted in the wrong
    // places.
    if (bars.extent != (columns ? picture.width() : picture.height()))
        return;  // bars of another picture
    // A picture shared with another (the window's own picture) is copied before it is painted
    // on. Without memory for the copy it stays as it was: QImage would otherwise make it null.
    if (!picture.isDetached()) {
        QImage own = picture.copy();
        if (own.isNull())
            throw EOutOfMemory(picture.width(), picture.height());
        picture = std::move(own);
    }
    const auto paint = [&](int from, int to) {
        if (from >= to)
            return;
        // The two 24-bit formats are filled with memset, since 0xff in every byte is white in
        // either channel order; other formats go through QPainter.
        if (picture.format() != QImage::Format_BGR888 && picture.format() != QImage::Format_RGB888) {
            QPainter painter(&picture);
            painter.fillRect(columns ? QRect(from, 0, to - from, picture.height())
                                     : QRect(0, from, picture.width(), to - from),
                             Qt::white);
            return;
        }
        if (columns) {
            for (int y = 0; y < picture.height(); ++y)
                std::memset(picture.scanLine(y) + qsizetype(from) * 3, 0xff, size_t(to - from) * 3);
        } else {
            for (int y = from; y < to; ++y)
                std::memset(picture.scanLine(y), 0xff, size_t(picture.width()) * 3);
        }
    };
    paint(0, bars.leading);
    // When trailingStart lies before leading, the second bar starts where the first ended.
    paint(std::max(bars.leading, bars.trailingStart), bars.extent);
}
