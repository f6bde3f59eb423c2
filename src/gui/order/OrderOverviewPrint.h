#pragma once
// The order overview on paper: laid out on pages of a printer or a PDF file, with the print
// preview, the printer set-up and "Opslaan als PDF...". The preview and the set-up are modal
// dialogs run through TModal, so tests handle them and never wait on one.

#include "order/OrderOverview.h"

#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>

class QAbstractItemModel;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

// The picture of a row of the order list, or a null image when it has none (yet).
using TOverviewImages = std::function<QImage(int row)>;

// The thumbnails the order list has made for its rows (TOrderModel::ThumbnailRole of the
// Naam column); a null image for a row whose picture is not made (yet) or when the list shows
// no thumbnails.
TOverviewImages OverviewImagesOf(const QAbstractItemModel &model);

// Lays the overview out on pages and paints them. Rows get room for a thumbnail only when
// the image source has a picture for at least one row.
class TOverviewPainter {
public:
    explicit TOverviewPainter(const TOrderOverview &overview, TOverviewImages images = {});
    // Paints every page on the device; the number of pages, 0 when it cannot be painted on.
    int Paint(QPagedPaintDevice &device);

private:
    const TOrderOverview &m_overview;
    TOverviewImages m_images;
};

// Writes the overview to a PDF file (A4, portrait); false with the reason in `why`.
bool WriteOverviewPdf(const TOrderOverview &overview, const TOverviewImages &images, const QString &path,
                      QString &why);

// The three commands of the window, with one printer kept between them (its set-up stays
// for the next print).
class TOverviewPrinting {
public:
    TOverviewPrinting();
    ~TOverviewPrinting();

    // "Pr&int...": the print preview of the overview; printing from it uses the kept printer.
    void Print(QWidget *parent, const TOrderOverview &overview, const TOverviewImages &images);
    // "P&rinterinstellingen...": the printer's page set-up; true when it was accepted.
    bool PrinterSetup(QWidget *parent);
    // "Opslaan als PDF...": asks for the file (proposed: the order's name with .pdf) and
    // writes it; a failure is shown in a message. True when written.
    bool SavePdf(QWidget *parent, const TOrderOverview &overview, const TOverviewImages &images,
                 const QString &proposed);

    QPrinter &Printer() { return *m_printer; }

private:
    std::unique_ptr<QPrinter> m_printer;
};
