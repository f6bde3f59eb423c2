/*
 * Lays an order overview out on the pages of a paged device and paints it there; the same painting
 * serves a PDF file and a printer with preview and page set-up. paginate first turns the groups,
 * rows and total into a list of blocks for each page. It uses the same millimetre heights that
 * Paint later steps through, so the two must stay in agreement. Coordinates are in millimetres
 * from the top-left of the device's area and become device pixels through Layout::mm.
 * TOverviewPrinting keeps one QPrinter, so a page set-up carries over to later previews.
 */
#include "OrderOverviewPrint.h"

#include "order/TOrderModel.h"

#include "app/Prompts.h"
#include "app/SaveFile.h"
#include "dialogs/DialogKit.h"

#include <QAbstractItemModel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSaveFile>

namespace {

// Sizes in millimetres.
constexpr double RowHeight = 6.0;
// A row with a thumbnail is 16 mm high instead of 6 mm, and the picture sits in an 18 mm column to
// the left of the text columns.
constexpr double ThumbRowHeight = 16.0;
constexpr double ThumbColumn = 18.0;
constexpr double GroupHeight = 8.0;
constexpr double CaptionHeight = 7.0;
// The total block holds a rule, the 7 mm total line and the 5 mm note, which Paint draws at 2, 3
// and 10 mm from the block's top.
constexpr double TotalHeight = 16.0;
// This band is kept free at the foot of each page; paginate stops filling at the page height minus
// this.
constexpr double FooterHeight = 9.0;
constexpr double LineHeight = 5.0;

enum class BlockKind { Group, Row, Total };
// One piece placed on a page. For a Group block, continued marks a heading repeated at the top of
// a new page, with row where the group resumes. A Row block uses group and row to find its
// TOverviewRow, and a Total block uses neither.
struct Block {
    BlockKind kind;
    int group = 0;
    int row = 0;          // within the group
    bool continued = false;
};

struct Layout {
    // Set by Paint from the logical DPI divided by 25.4.
    double dpmm;    // device pixels per millimetre
    double width;   // page width in mm
    double height;  // page height in mm
    bool thumbs;
    double mm(double v) const { return v * dpmm; }
};

QFont font(double points, bool bold = false)
{
    // The style hint lets a system without this family fall back to a sans-serif face.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Height of the head of a page: the first page carries the customer and the order details.
double headHeight(const TOrderOverview &o, int page)
{
    // Later pages have a 10 mm running title plus the caption row.
    if (page > 0)
        return 10.0 + CaptionHeight;
    const auto lines = std::max(o.Customer.size(), o.Details.size());
    // Three customer lines and two detail lines give 14 + 3 × 5 + 6 + 7 = 42 mm. drawHead must
    // advance by the same steps.
    return 14.0 + double(lines) * LineHeight + 6.0 + CaptionHeight;
}

QList<QList<Block>> paginate(const TOrderOverview &o, const Layout &l)
{
    QList<QList<Block>> pages(1);
    // y runs in millimetres from the page top, and a block fits only when it ends at or above
    // bottom.
    const double bottom = l.height - FooterHeight;
    const double rowH = l.thumbs ? ThumbRowHeight : RowHeight;
    double y = headHeight(o, 0);
    auto newPage = [&] {
        pages.append(QList<Block>{});
        y = headHeight(o, int(pages.size()) - 1);
    };
    for (int g = 0; g < o.Groups.size(); ++g) {
        const auto &rows = o.Groups[g].Rows;
        // A heading never stands alone at the foot of a page.
        if (y + GroupHeight + rowH > bottom && !pages.last().isEmpty())
            newPage();
        pages.last().append(Block{BlockKind::Group, g, 0, false});
        y += GroupHeight;
        for (int r = 0; r < rows.size(); ++r) {
            // A row that does not fit starts a page whose first block repeats the group heading as
            // continued; the row then goes there without a second check.
            if (y + rowH > bottom) {
                newPage();
                pages.last().append(Block{BlockKind::Group, g, r, true});
                y += GroupHeight;
            }
            pages.last().append(Block{BlockKind::Row, g, r, false});
            y += rowH;
        }
    }
    // The check on an empty page keeps an over-tall block from leaving a page with nothing on it.
    if (y + TotalHeight > bottom && !pages.last().isEmpty())
        newPage();
    // The total is always the last block of the last page, even when there are no groups.
    pages.last().append(Block{BlockKind::Total});
    return pages;
}

// Column edges in mm from the left margin: the thumbnail (when shown) and the seven texts.
QList<double> columnEdges(const Layout &l)
{
    // The seven shares add up to 1.0, so the last of the eight edges falls on the page width. For
    // a 180 mm width without thumbnails, the first text column runs from 0 to 39.6 mm.
    static const double share[] = {0.22, 0.10, 0.12, 0.10, 0.15, 0.18, 0.13};
    QList<double> edges;
    // With thumbnails, the text columns share the width left to the right of the 18 mm picture
    // column.
    double x = l.thumbs ? ThumbColumn : 0.0;
    const double rest = l.width - x;
    edges << x;
    for (double s : share) {
        x += rest * s;
        edges << x;
    }
    return edges;
}

void drawCells(QPainter &p, const Layout &l, const QList<double> &edges, double y, double h, const QStringList &cells)
{
    const QFontMetricsF fm(p.font(), p.device());
    // Cells beyond the last column edge are not drawn.
    for (int c = 0; c < cells.size() && c + 1 < edges.size(); ++c) {
        const double pad = 1.5;
        // Each cell has 1.5 mm of padding inside its column on both sides.
        const QRectF r(l.mm(edges[c] + pad), l.mm(y), l.mm(edges[c + 1] - edges[c] - 2 * pad), l.mm(h));
        // The second and seventh cells (in a row, Aantal and Prijs) are right-aligned.
        const bool right = c == 1 || c == 6;
        // Text that is too long is cut with an ellipsis to the cell width, so it does not run into
        // the next column.
        const QString text = fm.elidedText(cells[c], Qt::ElideRight, r.width());
        p.drawText(r, Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft), text);
    }
}

void drawHead(QPainter &p, const TOrderOverview &o, const Layout &l, int page, const QList<double> &edges)
{
    double y = 0;
    if (page == 0) {
        p.setFont(font(16, true));
        p.drawText(QRectF(0, 0, l.mm(l.width), l.mm(10)), Qt::AlignLeft | Qt::AlignVCenter, o.Title);
        y = 14.0;
        p.setFont(font(10));
        for (int i = 0; i < o.Customer.size(); ++i)
            p.drawText(QRectF(0, l.mm(y + i * LineHeight), l.mm(l.width / 2), l.mm(LineHeight)),
                       Qt::AlignLeft | Qt::AlignVCenter, o.Customer[i]);
        for (int i = 0; i < o.Details.size(); ++i)
            p.drawText(QRectF(l.mm(l.width / 2), l.mm(y + i * LineHeight), l.mm(l.width / 2), l.mm(LineHeight)),
                       Qt::AlignLeft | Qt::AlignVCenter, o.Details[i]);
        // y is advanced exactly as headHeight counts it, so the captions end where paginate put
        // the first block.
        y += double(std::max(o.Customer.size(), o.Details.size())) * LineHeight + 6.0;
    } else {
        p.setFont(font(9));
        // value(0) gives an empty string when there is no customer line, and then only the title
        // is shown.
        const QString name = o.Customer.value(0);
        p.drawText(QRectF(0, 0, l.mm(l.width), l.mm(7)), Qt::AlignLeft | Qt::AlignVCenter,
                   name.isEmpty() ? o.Title : o.Title + QStringLiteral(" - ") + name);
        y = 10.0;
    }
    p.setFont(font(9, true));
    QStringList captions = o.ColumnCaptions;
    drawCells(p, l, edges, y, CaptionHeight, captions);
    p.setPen(QPen(Qt::black, l.mm(0.3)));
    p.drawLine(QPointF(0, l.mm(y + CaptionHeight)), QPointF(l.mm(l.width), l.mm(y + CaptionHeight)));
}

void drawFoot(QPainter &p, const Layout &l, int page, int pages)
{
    // The footer rule lies 2 mm below the top of the reserved band. The program's name is shown on
    // the left and the 1-based page text on the right.
    const double y = l.height - FooterHeight + 2.0;
    p.setPen(QPen(Qt::gray, l.mm(0.2)));
    p.drawLine(QPointF(0, l.mm(y)), QPointF(l.mm(l.width), l.mm(y)));
    p.setPen(Qt::black);
    p.setFont(font(8));
    const QRectF r(0, l.mm(y + 1), l.mm(l.width), l.mm(FooterHeight - 3));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kiekjesbode"));
    p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, TOrderOverview::PageText(page + 1, pages));
}

// The list's picture of a row; a row still waiting or broken gives a number instead.
QImage asImage(const QVariant &v)
{
    // A variant that holds a number instead of an image becomes a null image, which Paint treats
    // as no picture.
    return v.typeId() == QMetaType::QImage ? v.value<QImage>() : QImage();
}

} // namespace

TOverviewImages OverviewImagesOf(const QAbstractItemModel &model)
{
    // The model is captured by reference, so it must outlive the returned function, which reads
    // ThumbnailRole of the row's Naam cell.
    return [&model](int row) {
        return asImage(model.data(model.index(row, TOrderModel::ColNaam), TOrderModel::ThumbnailRole));
    };
}

// Only a reference to the overview is kept, so the overview must outlive the painter.
TOverviewPainter::TOverviewPainter(const TOrderOverview &overview, TOverviewImages images)
    : m_overview(overview), m_images(std::move(images))
{
}

int TOverviewPainter::Paint(QPagedPaintDevice &device)
{
    const TOrderOverview &o = m_overview;
    bool thumbs = false;
    // The scan stops at the first non-null image. Without an image source, or with only null
    // images, rows keep text height and no picture column is reserved.
    if (m_images)
        for (const auto &g : o.Groups) {
            for (const auto &r : g.Rows)
                if (!m_images(r.Row).isNull()) {
                    thumbs = true;
                    break;
                }
            if (thumbs)
                break;
        }
    QPainter p;
    // A device that cannot be painted on yields 0 pages, which WriteOverviewPdf treats as failure.
    if (!p.begin(&device))
        return 0;
    const double dpmm = device.logicalDpiY() / 25.4;
    // The device's width and height in pixels are converted to millimetres, so the layout follows
    // whatever area the device offers.
    const Layout l{dpmm, device.width() / dpmm, device.height() / dpmm, thumbs};
    const QList<QList<Block>> pages = paginate(o, l);
    const QList<double> edges = columnEdges(l);
    const double rowH = thumbs ? ThumbRowHeight : RowHeight;

    for (int page = 0; page < pages.size(); ++page) {
        // The first page is open when painting begins, and each further page needs newPage.
        if (page > 0)
            device.newPage();
        p.setPen(Qt::black);
        drawHead(p, o, l, page, edges);
        // Each page restarts at the head height that paginate assumed for it.
        double y = headHeight(o, page);
        for (const Block &b : pages[page]) {
            switch (b.kind) {
            case BlockKind::Group: {
                // The grey band starts 1 mm below the block's top and stops 0.5 mm short of its
                // bottom, which leaves a gap before the first row.
                const QRectF band(0, l.mm(y + 1), l.mm(l.width), l.mm(GroupHeight - 1.5));
                p.fillRect(band, QColor(0xe8, 0xe8, 0xe8));
                p.setFont(font(10, true));
                p.setPen(Qt::black);
                const QString heading = o.Groups[b.group].Heading + (b.continued ? QStringLiteral(" (vervolg)") : QString());
                p.drawText(band.adjusted(l.mm(1), 0, -l.mm(1), 0), Qt::AlignLeft | Qt::AlignVCenter, heading);
                y += GroupHeight;
                break;
            }
            case BlockKind::Row: {
                const TOverviewRow &r = o.Groups[b.group].Rows[b.row];
                if (thumbs) {
                    const QImage img = m_images(r.Row);
                    if (!img.isNull()) {
                        // The picture's box is 3 mm narrower than its column and 2 mm shorter than
                        // the row; the image is scaled to it, keeping its aspect ratio, and
                        // centred. A null image leaves the cell blank.
                        const QRectF box(0, l.mm(y + 1), l.mm(ThumbColumn - 3), l.mm(rowH - 2));
                        const QSizeF s = QSizeF(img.size()).scaled(box.size(), Qt::KeepAspectRatio);
                        const QRectF target(box.center().x() - s.width() / 2, box.center().y() - s.height() / 2,
                                            s.width(), s.height());
                        p.drawImage(target, img);
                    }
                }
                p.setFont(font(9));
                p.setPen(Qt::black);
                drawCells(p, l, edges, y, rowH, {r.Naam, r.Aantal, r.Formaat, r.Papier, r.Afwerking, r.Kwaliteit, r.Prijs});
                p.setPen(QPen(QColor(0xd0, 0xd0, 0xd0), l.mm(0.1)));
                // A thin light-grey line separates each row from the next.
                p.drawLine(QPointF(0, l.mm(y + rowH)), QPointF(l.mm(l.width), l.mm(y + rowH)));
                y += rowH;
                break;
            }
            case BlockKind::Total: {
                p.setPen(QPen(Qt::black, l.mm(0.3)));
                p.drawLine(QPointF(0, l.mm(y + 2)), QPointF(l.mm(l.width), l.mm(y + 2)));
                p.setFont(font(11, true));
                p.drawText(QRectF(0, l.mm(y + 3), l.mm(l.width - 1), l.mm(7)), Qt::AlignRight | Qt::AlignVCenter,
                           o.Total);
                p.setFont(font(8));
                p.drawText(QRectF(0, l.mm(y + 10), l.mm(l.width - 1), l.mm(5)), Qt::AlignRight | Qt::AlignVCenter,
                           o.TotalNote);
                y += TotalHeight;
                break;
            }
            }
        }
        drawFoot(p, l, page, int(pages.size()));
    }
    p.end();
    return int(pages.size());
}

bool WriteOverviewPdf(const TOrderOverview &overview, const TOverviewImages &images, const QString &path, QString &why)
{
    // Written whole or not at all: an earlier file of that name stays until the new one is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        why = file.errorString();
        return false;
    }
    {
        // The block ends the writer's life, which finishes the PDF, before the file is committed.
        QPdfWriter pdf(&file);
        pdf.setTitle(overview.Title);
        pdf.setCreator(QStringLiteral("Kiekjesbode"));
        // The PDF uses 300 dpi, A4 and margins of 15 mm left, top and right and 12 mm at the
        // bottom, the same margins the printer gets.
        pdf.setResolution(300);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter);
        if (TOverviewPainter(overview, images).Paint(pdf) == 0) {
            why = QStringLiteral("De pagina's konden niet worden gemaakt.");
            // cancelWriting discards the partial output, so an existing file of that name stays as
            // it was.
            file.cancelWriting();
            return false;
        }
    }
    return FlushAndCommit(file, why);
}

TOverviewPrinting::TOverviewPrinting() : m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setPageMargins(QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter);
    m_printer->setDocName(QStringLiteral("Orderoverzicht"));
}

TOverviewPrinting::~TOverviewPrinting() = default;

void TOverviewPrinting::Print(QWidget *parent, const TOrderOverview &overview, const TOverviewImages &images)
{
    QPrintPreviewDialog dlg(m_printer.get(), parent);
    dlg.setObjectName(QStringLiteral("OverzichtVoorbeeld"));
    dlg.setWindowTitle(QStringLiteral("Afdrukvoorbeeld - Orderoverzicht"));
    dlg.resize(800, 900);
    // Each paintRequested lays the overview out anew on the printer it passes. The references in
    // the lambda stay valid because the dialog runs to its end inside Print.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&](QPrinter *printer) { TOverviewPainter(overview, images).Paint(*printer); });
    TModal::Run(dlg);
}

bool TOverviewPrinting::PrinterSetup(QWidget *parent)
{
    // The set-up dialog edits m_printer itself, so the choices made there apply to the next Print.
    QPageSetupDialog dlg(m_printer.get(), parent);
    dlg.setObjectName(QStringLiteral("Printerinstellingen"));
    dlg.setWindowTitle(QStringLiteral("Printerinstellingen"));
    return TModal::Run(dlg) == QDialog::Accepted;
}

bool TOverviewPrinting::SavePdf(QWidget *parent, const TOrderOverview &overview, const TOverviewImages &images,
                                const QString &proposed)
{
    const QString path = TFileDialog::getSaveFileName(parent, QStringLiteral("Opslaan als PDF"), proposed,
                                                      QStringLiteral("PDF-bestanden (*.pdf)"), QStringLiteral("pdf"));
    // An empty path means the file dialog was cancelled, so this returns false without a message.
    if (path.isEmpty())
        return false;
    QString why;
    if (!WriteOverviewPdf(overview, images, path, why)) {
        TMessageBox::error(parent, QStringLiteral("Het orderoverzicht kon niet worden opgeslagen als \"") + path +
                                       QStringLiteral("\":\r") + why);
        return false;
    }
    return true;
}

