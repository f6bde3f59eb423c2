// Opens each window of the program with sample data and writes what it shows to a PNG file:
//   kiekjes_screenshots [--donker] <folder> [name...]
// Without names every window of the table below is taken. --donker shows them in a dark
// theme (the Fusion style with a dark palette), as a desktop with a dark theme hands the
// program its colours; the screen's scale comes from the environment (QT_SCALE_FACTOR=2). To add a window, add one entry to
// the table: a name and a function that builds and shows the window from the sample data.

#include "CatalogueFixture.h"
#include "ExifBytes.h"
#include "JpegWriter.h"
#include "TestCatalogue.h"
#include "app/HoofdVenster.h"
#include "app/SettingsStore.h"
#include "catalogue/UPenFJson.h"
#include "catalogue/UPenFWriter.h"
#include "app/Prompts.h"
#include "catalogue/UAanbod.h"
#include "catalogue/UFormaatInfo.h"
#include "catalogue/UReplaceDlg.h"
#include "catalogue/UServiceAndLocationDlg.h"
#include "dialogs/HelpViewer.h"
#include "dialogs/Instellingen.h"
#include "dialogs/Klantgegevens.h"
#include "dialogs/PrAbout.h"
#include "dialogs/UGegevensBevestiging.h"
#include "imaging/UEnlargedView.h"
#include "app/UVoortgang.h"
#include "catalogue/UConfirmCalculationDlg.h"
#include "lab/UDataModule.h"
#include "lab/UpdatenDlg.h"
#include "lab/SentOrders.h"
#include "lab/VerzendenDlg.h"
#include "lab/VerzondenOrdersDlg.h"
#include "order/OrderOverviewPrint.h"
#include "order/TOrderModel.h"
#include "order/UPhotoRater.h"
#include "imaging/Thumbnails.h"
#include "../../src/gui/order/Exporteren.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>
#include <QTreeView>
#include <QToolButton>
#include "order/TOrderModel.h"
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextStream>
#include <QThread>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// A landscape to stand for a photo: sky, sun, hills and a row of houses.
QImage LandscapePicture(int width, int height)
{
    // Drawn in RGB32; WriteJpeg converts it to BGR888 before encoding.
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient ends at 60% of the height, and below that the sky keeps its lighter end colour,
    // which the hills then cover.
    QLinearGradient sky(0, 0, 0, height * 0.6);
    sky.setColorAt(0, QColor(0x3a, 0x78, 0xc8));
    sky.setColorAt(1, QColor(0xcf, 0xe4, 0xf5));
    p.fillRect(picture.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xff, 0xe0, 0x80));
    // The sun is centred at 78% across and 20% down, with a radius of 9% of the height: for
    // 1800x1200 that is (1404, 240) with radius 108.
    p.drawEllipse(QPointF(width * 0.78, height * 0.2), height * 0.09, height * 0.09);
    // Fills from the bottom-left corner along a sine ridge at top ± 5% of the height to the
    // bottom-right corner. phase shifts the crests so the two hills differ, and the later call
    // paints over the earlier one.
    const auto hill = [&](double top, const QColor &colour, double phase) {
        QPainterPath path(QPointF(0, height));
        // Steps of width/60: at 1800 pixels wide that is 30, giving 61 points from 0 to 1800.
        for (int x = 0; x <= width; x += width / 60)
            path.lineTo(x, height * (top + 0.05 * std::sin(x * 6.0 / width + phase)));
        path.lineTo(width, height);
        p.setBrush(colour);
        p.drawPath(path);
    };
    hill(0.55, QColor(0x6c, 0x9a, 0x4a), 0.0);
    hill(0.7, QColor(0x4a, 0x7d, 0x34), 2.0);
    // Five houses start at 12% of the width and step by 9%, each 7% wide. Walls are 0.8 w tall and
    // stand on 72% of the height. Roofs overhang 0.1 w on each side with the ridge 0.6 w above the
    // walls, and the wall colour shifts per house.
    for (int i = 0; i < 5; ++i) {
        const double x = width * (0.12 + i * 0.09), w = width * 0.07, y = height * 0.72;
        p.setBrush(QColor(0xb8 - i * 10, 0x5a + i * 8, 0x3c));
        p.drawRect(QRectF(x, y - w * 0.8, w, w * 0.8));
        p.setBrush(QColor(0x6b, 0x3a, 0x2a));
        p.drawPolygon(QPolygonF{QPointF(x - w * 0.1, y - w * 0.8), QPointF(x + w / 2, y - w * 1.4), QPointF(x + w * 1.1, y - w * 0.8)});
    }
    return picture;
}

// An order of five photos for the enlarged view, in a folder that lives as long as it does.
struct TViewSample {
    // Members are built in declaration order, so the catalogue exists before rater and model are
    // bound to it. They are destroyed in reverse order, so the folder with its photo is removed
    // last.
    QTemporaryDir folder;
    TPenFFile catalogue{QString(), 0, 0};
    TPhotoRater rater{catalogue};
    TOrderModel model{catalogue, rater};
    TViewSample()
    {
        catalogue.AddFormat(MakeFormat(QStringLiteral("10x15"), 10, 15, true, {{1, 29}}));
        catalogue.AddFormat(MakeFormat(QStringLiteral("13x18"), 13, 18, false, {{1, 59}}));
        catalogue.AddFormat(MakeFormat(QStringLiteral("Panorama"), 10, 0, false, {{1, 99}}));
        // One photo backs all five items.
        const QString file = folder.filePath(QStringLiteral("Zomer aan de Vliet.jpg"));
        WriteFile(file, WriteJpeg(LandscapePicture(1800, 1200)));
        QList<TOrderItem> items;
        for (int i = 0; i < 5; ++i) {
            TOrderItem item;
            // The first item keeps the plain name; the others get " 2" to " 5", so every name
            // differs.
            item.Naam = OrderItemNaam(file) + (i ? QStringLiteral(" %1").arg(i + 1) : QString());
            item.Bestand = file;
            // Only the third item differs: 13x18 with quantity 4.
            item.Formaat = i == 2 ? QStringLiteral("13x18") : QStringLiteral("10x15");
            item.Aantal = uint16_t(i == 2 ? 4 : 1);
            items << item;
        }
        model.SetItems(items);
    }
};

// What the windows are shown with.
struct TSample {
    std::unique_ptr<TPenFFile> catalogue = makeTestCatalogue();
    TKlantGegevens klant;
    TInstellingen instellingen;
    std::unique_ptr<TViewSample> view;
    // Built on first use, so the photo is encoded only when an enlarged-view shot is taken; later
    // shots reuse the same order.
    TViewSample &View()
    {
        if (!view)
            view = std::make_unique<TViewSample>();
        return *view;
    }
    TSample()
    {
        klant.Titel = QStringLiteral("Mevr.");
        klant.Voornaam = QStringLiteral("Els");
        klant.Tussenvoegsel = QStringLiteral("van der");
        klant.Achternaam = QStringLiteral("Berg-Hoogendijk");
        klant.Straat = QStringLiteral("Burgemeester van Roijensingel");
        klant.Nummer = QStringLiteral("112bis");
        klant.PcCijfers = 1234;
        klant.PcLetters = QStringLiteral("AB");
        klant.Plaats = QStringLiteral("Veldmeer aan de Vliet");
        klant.Telefoon = QStringLiteral("012-3456789");
        klant.Email = QStringLiteral("els.vanderberg@example.org");
        klant.Afhaallocatie = QStringLiteral("Zuiderhaven");
        instellingen = StandaardInstellingen(QStringLiteral("10x15"));
    }

    // A main window on a data folder of its own with the sample catalogue, optionally with
    // photos added through its own add command.
    QTemporaryDir folder;
    TMainForm *mainWindow(int photos)
    {
        // Each photo count gets its own folder, such as data0/ and data6/, so windows for
        // different counts do not share data. Two shots with the same count reuse one folder.
        const QString data = folder.filePath(QStringLiteral("data%1/").arg(photos));
        QDir().mkpath(data);
        // The demo catalogue, as a lab ships it.
        QFile demo(QStringLiteral(KIEKJES_SOURCE_DIR "/data/demo/catalogue.json"));
        demo.open(QIODevice::ReadOnly);
        const auto parsed = penfjson::FromJson(demo.readAll());
        QFile f(data + QStringLiteral("PenF.dat"));
        if (f.open(QIODevice::WriteOnly))
            f.write(penfwriter::Write(*parsed.catalogue, 2));
        f.close();
        const QString ini = folder.filePath(QStringLiteral("settings%1.ini").arg(photos));
        // The customer is written to the settings file that the window is given next.
        TSettingsStore(ini).writeCustomer(klant);
        TStartupOptions options;
        options.dataFolder = data;
        options.settingsFile = ini;
        // The caller takes the window; main deletes it after its picture is taken.
        auto *w = new TMainForm(options);
        w->show();
        w->FirstShow();
        QStringList paths;
        // Names repeat every six photos, so a seventh photo would overwrite the first file.
        const char *names[] = {"strand", "verjaardag oma", "zonsondergang", "haven", "kerk", "duinen"};
        for (int i = 0; i < photos; ++i) {
            const QString p = folder.filePath(QString::fromLatin1(names[i % 6]) + QStringLiteral(".jpg"));
            // Widths cycle through 1600, 2000 and 2400 at a height of 1200, and seed i + 1 gives
            // each photo its own grain.
            WriteFile(p, WriteJpeg(PhotoLikePicture(1600 + 400 * (i % 3), 1200, uint32_t(i + 1))));
            paths << p;
        }
        // Selects row 1, the second photo, which exists because the callers ask for 0 or 6 photos.
        // The item editor is then enabled and Next is clicked twice, as a user would.
        if (!paths.isEmpty()) {
            w->AddFiles(paths, false);
            w->ListView->selectionModel()->select(w->Model().index(1, 0),
                                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
            w->EnableItemEditor(true);
            w->BitBtnNext->click();
            w->BitBtnNext->click();
        }
        return w;
    }
};

// The main window with a list of mixed photos and their thumbnails: landscape, a portrait the
// camera stored sideways (orientation 6), one with the camera's embedded thumbnail,
// progressive, CMYK, and one damaged on disk after it was added. The order is then taken up
// again as after opening, so the thumbnails come from the background.
QWidget *thumbnailsWindow(TSample &s)
{
    TMainForm *w = s.mainWindow(0);
    // These photos go in a folder of their own, beside the data folder of mainWindow(0).
    const QString dir = s.folder.filePath(QStringLiteral("miniaturen"));
    QDir().mkpath(dir);
    // Writes the bytes to dir/name.jpg and returns that path for the list.
    auto photo = [&](const char *name, const QByteArray &bytes) {
        const QString p = dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".jpg");
        WriteFile(p, bytes);
        return p;
    };
    const QImage landscape = LandscapePicture(1800, 1200);
    const QImage portrait = LandscapePicture(1200, 1800);
    TJpegWriteOptions progressive;
    progressive.progressive = true;
    TJpegWriteOptions cmyk;
    cmyk.kind = TJpegKind::Cmyk;
    QStringList paths;
    paths << photo("IMG_4711", WriteJpeg(landscape));
    // Stored as the sensor saw it, turned a quarter to the left; shown after a clockwise turn.
    paths << photo("IMG_4712 staand", exifbytes::WithApp1(WriteJpeg(portrait.transformed(QTransform().rotate(-90))),
                                                           exifbytes::ExifBlock(true, 6)));
    // The EXIF block carries a small JPEG of the landscape, where 160x107 keeps its 3:2 shape. The
    // main picture is a different one, so a thumbnail taken from the EXIF block can be told apart
    // from one made from the picture.
    paths << photo("IMG_4713 exif-miniatuur",
                   exifbytes::WithApp1(WriteJpeg(PhotoLikePicture(1800, 1200, 5)),
                                       exifbytes::ExifBlock(false, 1, WriteJpeg(landscape.scaled(160, 107)))));
    paths << photo("IMG_4714 progressief", WriteJpeg(PhotoLikePicture(1600, 1200, 9), progressive));
    // Mirrored left to right so it differs from the first photo.
    paths << photo("IMG_4715 cmyk", WriteJpeg(landscape.mirrored(true, false), cmyk));
    // Added while still a valid JPEG, then replaced on disk right after.
    paths << photo("IMG_4716 beschadigd", WriteJpeg(portrait));
    w->AddFiles(paths, false);
    // Overwrites the file with a JPEG start marker followed by text, so only the later read of
    // this file fails.
    WriteFile(paths.last(), QByteArray("\xFF\xD8 beschadigd"));
    w->Model().SetItems(w->Model().Items());
    // Without a thumbnail store there is nothing to wait for.
    if (TThumbnailStore *store = w->Model().Thumbnails()) {
        // Repaints the list before waiting so its rows are drawn; the loop below then polls the
        // store.
        for (int i = 0; i < 20; ++i)
            w->ListView->viewport()->repaint();
        // Waits up to 500 x 10 ms, which is 5 seconds, while the store reports work, and handles
        // events between checks.
        for (int i = 0; i < 500 && store->Busy() > 0; ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
    }
    return w;
}

using TOpen = std::function<QWidget *(TSample &)>;
// One row of the table: the PNG name, which is also what a name on the command line selects, and
// the function that builds the window.
struct TShot {
    const char *name;
    TOpen open;
};

// Shows the window and returns the same pointer with its own type, so a caller can go on using its
// members, as the enlarged-view entries do with shown(f)->.
template <typename T>
T *shown(T *window)
{
    window->show();
    return window;
}

// Shots are taken in this order. Each entry returns a new window that main owns and deletes, or
// null when it cannot open one.
const TShot Shots[] = {
    {"hoofdvenster-leeg", [](TSample &s) { return static_cast<QWidget *>(s.mainWindow(0)); }},
    {"hoofdvenster-order", [](TSample &s) { return static_cast<QWidget *>(s.mainWindow(6)); }},
    {"hoofdvenster-miniaturen", thumbnailsWindow},
    {"klantgegevens", [](TSample &s) { auto *d = new TKlantgegevensDlg; d->SetGegevens(s.klant); return shown(d); }},
    {"klantgegevens-eerste-keer", [](TSample &) { auto *d = new TKlantgegevensDlg; d->SetVerplicht(true); return shown(d); }},
    {"bevestiging", [](TSample &s) { auto *d = new TGegevensBevestingsDlg; d->Fill(s.klant); return shown(d); }},
    {"bevestiging-snelservice", [](TSample &s) {
         // A copy, so fast service is set only for this shot and the shared sample customer stays
         // as it is.
         TKlantGegevens k = s.klant;
         k.Snelservice = true;
         auto *d = new TGegevensBevestingsDlg;
         d->Fill(k);
         return shown(d);
     }},
    {"instellingen", [](TSample &s) {
         auto *d = new TInstellingenDlg;
         d->SetFormaten(aanbod::FormatsOnOffer(*s.catalogue, false, QString()));
         d->SetStandaard(s.instellingen);
         d->SetGegevens(s.instellingen);
         return shown(d);
     }},
    {"info", [](TSample &) {
         auto *d = new TAboutBox;
         d->SetVersionText(QStringLiteral("Kiekjesbode (1.6.1.5)"));
         return shown(d);
     }},
    {"service-en-locatie", [](TSample &s) {
         auto *d = new TServiceAndLocationDlg;
         d->Setup(QStringLiteral("Kiekjesbode - Service & Afhaallocatie"), aanbod::ServiceNames(*s.catalogue),
                  s.catalogue.get(), QStringLiteral("Oké"), QString(), QString(), 1);
         d->Prepare(QStringLiteral("Snelservice"), QStringLiteral("Zuiderhaven"));
         return shown(d);
     }},
    {"formaat-vervangen", [](TSample &s) {
         auto *d = new TReplaceDlg;
         d->Setup(QStringLiteral("Formaat is niet beschikbaar"), aanbod::FormatsOnOffer(*s.catalogue, true, QStringLiteral("Veldmeer")),
                  s.catalogue->DefaultFormatName(), QStringLiteral("Oké"), QStringLiteral("Alles"), QStringLiteral("Annuleren"), 1);
         d->Prepare(QStringLiteral("9x13"), QStringLiteral("10x15"));
         return shown(d);
     }},
    {"formaat-vervangen-allemaal", [](TSample &s) {
         auto *d = new TReplaceDlg;
         d->Setup(QStringLiteral("Formaat is niet meer beschikbaar"), aanbod::FormatsOnOffer(*s.catalogue, false, QString()),
                  s.catalogue->DefaultFormatName(), QStringLiteral("Oké"), QStringLiteral("&Allemaal"), QString(), 1);
         d->Prepare(QStringLiteral("20x30"), QStringLiteral("10x15"));
         return shown(d);
     }},
    {"formaatinformatie", [](TSample &s) {
         auto *f = new TFormaatInfoForm;
         f->Execute(*s.catalogue, false, QStringLiteral("Veldmeer"));
         return f;
     }},
    {"formaatinformatie-snelservice", [](TSample &s) {
         auto *f = new TFormaatInfoForm;
         // Differs from the entry above only in the second argument, which is true here.
         f->Execute(*s.catalogue, true, QStringLiteral("Veldmeer"));
         return f;
     }},
    {"verzenden", [](TSample &s) {
         // The send dialog as it looks while the photos go out.
         // The dialogs it opens live with it; the connection for the rest of the program.
         auto *progress = new TVoortgangsDlg;
         auto *confirmation = new TGegevensBevestingsDlg;
         auto *calculation = new TConfirmCalculationDlg;
         static TDM connection;
         auto *d = new TVerzendenDlg(*progress, *confirmation, *calculation);
         for (QWidget *child : std::initializer_list<QWidget *>{progress, confirmation, calculation})
             child->setParent(d, child->windowFlags());
         QList<TOrderItem> order;
         for (int i = 0; i < 6; ++i) {
             TOrderItem it;
             // Quantities run 1, 2, 3, 1, 2, 3 and sizes run from 2400000 in steps of 350000. At
             // 29 cents a print, the third item costs 87 cents.
             it.Aantal = uint16_t(1 + i % 3);
             it.Grootte = 2400000 + 350000 * i;
             it.Prijs = TCurrency::fromCents(29 * it.Aantal);
             order << it;
         }
         // After Prepare, the labels, bars and button are set by hand to a send in progress: 40%
         // of a file and 55% of the order.
         d->Prepare(order, QStringLiteral("01122026-01"), QString(), 512, s.klant, *s.catalogue, connection);
         d->LblServer->setText(QStringLiteral("01122026-01"));
         d->LblInfo->setText(QStringLiteral("Welkom bij Fotolab Lichtvonk. Bestellingen voor 12:00 uur worden dezelfde dag "
                                            "afgedrukt."));
         d->LblOrderWaarde->setText(QStringLiteral("€ 7,44 (inclusief evt. porto)"));
         d->FileProgressBar->setValue(40);
         d->OrderProgressBar->setValue(55);
         d->StTxtInfo->setText(QStringLiteral("1088 kB (40%)"));
         // Start is disabled, as it is while sending.
         d->BtnStart->setEnabled(false);
         return shown(d);
     }},
    {"berekening", [](TSample &) {
         auto *d = new TConfirmCalculationDlg;
         // Lines are split by CRLF. Each line is a name, '=', then count;price;total, so 6 at 0,29
         // makes 1,74. The '-=' lines separate the parts, and the totals add up: 1,74 + 1,18 =
         // 2,92, plus 3,95 makes 6,87.
         d->Prepare(QStringLiteral("10 x 15 Glans=6;0,29;1,74\r\n13 x 18 Mat=2;0,59;1,18\r\n-=\r\n"
                                   "Subtotaal=;;2,92\r\nPortokosten=;;3,95\r\n-=\r\nTotaal=;;6,87"));
         return shown(d);
     }},
    {"bijwerken", [](TSample &s) {
         auto *d = new TUpdateDlg;
         d->Prepare(*s.catalogue, nullptr);
         // Labels and bar are filled by hand to show a download half done: 20 of 41 kB.
         d->LblServer->setText(QStringLiteral("01122026-02"));
         d->LblGrootte->setText(QStringLiteral("41 kB"));
         d->LblOntvangen->setText(QStringLiteral("20 kB (50%)"));
         d->ProgressBar->setValue(50);
         d->ScTxtMessage->setText(QStringLiteral("Verbonden met 127.0.0.1"));
         return shown(d);
     }},
    {"vergrote-weergave", [](TSample &s) {
         auto *f = new TEnlargedViewForm;
         // Item 2 is the 13x18 print with quantity 4.
         f->Prepare(s.View().model, s.View().catalogue, 2);
         return shown(f);
     }},
    {"vergrote-weergave-gedraaid", [](TSample &s) {
         auto *f = new TEnlargedViewForm;
         f->Prepare(s.View().model, s.View().catalogue, 0);
         // Opens on the first item and turns it once with the clockwise button before the picture
         // is taken.
         shown(f)->BtnRechtsom->click();
         return f;
     }},
    {"vergrote-weergave-voortgang", [](TSample &s) {
         // The rotation's progress bar as it lies over the picture while a turn runs.
         auto *f = new TEnlargedViewForm;
         f->Prepare(s.View().model, s.View().catalogue, 1);
         // The bar is shown and set by hand; no turn is running.
         shown(f)->ProgressBar->show();
         f->ProgressBar->setValue(60);
         return f;
     }},
    {"exporteren", [](TSample &) { auto *d = new TExportDlg; d->Prepare(QStringLiteral("Naamloos.txt"), {}); return shown(d); }},
#ifdef KIEKJES_HELP_FILE
    {"help", [](TSample &) {
         // When no viewer is returned, the null pointer reaches main, which counts a failure.
         THelpViewer *v = ShowHelpFile(nullptr, QStringLiteral(KIEKJES_HELP_FILE));
         if (v)
             v->ShowPage(QStringLiteral("/instellingen.html"));
         return static_cast<QWidget *>(v);
     }},
    {"help-zoeken", [](TSample &) {
         THelpViewer *v = ShowHelpFile(nullptr, QStringLiteral(KIEKJES_HELP_FILE));
         if (v)
             v->SearchField()->setText(QStringLiteral("server"));
         return static_cast<QWidget *>(v);
     }},
#endif
    {"orderoverzicht", [](TSample &s) {
        // The window supplies the items, totals and customer; only the preview is returned.
        TMainForm *w = s.mainWindow(6);
        auto *printer = new QPrinter(QPrinter::HighResolution);
        printer->setPageSize(QPageSize(QPageSize::A4));
        // Margins are left, top, right and bottom, in millimetres.
        printer->setPageMargins(QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter);
        auto *d = new QPrintPreviewDialog(printer);
        d->setWindowTitle(QStringLiteral("Afdrukvoorbeeld - Orderoverzicht"));
        d->resize(760, 900);
        // Built once. The shared pointer and the images are captured by value, so the lambda keeps
        // them as long as the dialog does, and each paintRequested from the preview paints the
        // same overview again.
        const auto overview = std::make_shared<TOrderOverview>(BuildOrderOverview(
            w->Model().Items(), w->Model().Kassa(), w->Customer(), w->FastService(), w->PickupLocation(),
            datetime::now()));
        const TOverviewImages images = OverviewImagesOf(w->Model());
        QObject::connect(d, &QPrintPreviewDialog::paintRequested, d,
                         [overview, images](QPrinter *p) { TOverviewPainter(*overview, images).Paint(*p); });
        return shown(d);
    }},
    {"verzonden-orders", [](TSample &s) {
        // A folder of its own under the sample's temporary folder.
        const QString data = s.folder.filePath(QStringLiteral("verzonden"));
        const TSentOrders record(data);
        QDir().mkpath(data);
        QString why;
        for (int i = 0; i < 4; ++i) {
            TSentOrder o;
            // The orders are a week apart, and the added fraction grows by 0.05 per order; Klaar
            // adds 1 for fast service and 3 otherwise.
            o.Verzonden = datetime::encodeDate(2026, 11, 3 + 7 * i) + 0.4 + 0.05 * i;
            // Order numbers run 1001 to 1004, with 6 to 21 photos and 8 to 29 prints.
            o.OrderNummer = 1001 + i;
            o.Fotos = 6 + 5 * i;
            o.Afdrukken = 8 + 7 * i;
            o.OrderWaarde = TCurrency::fromCents(239 + 215 * i);
            // The lab total is the order value plus 195 cents: 239 + 195 = 434 for the first
            // order.
            o.LabTotaal = o.OrderWaarde + TCurrency::fromCents(195);
            o.Snelservice = i == 2;
            o.Afhaallocatie = QStringLiteral("Zuiderhaven");
            o.Klaar = o.Verzonden + (o.Snelservice ? 1 : 3);
            // The second order has no order file.
            o.OrderBestand = i == 1 ? QString() : QStringLiteral("/home/els/Foto's/order%1.obn").arg(i + 1);
            record.Append(o, why);
        }
        auto *d = new TVerzondenOrdersDlg;
        // Fill reads the record back from the folder the orders were appended to.
        d->Fill(data);
        return shown(d);
    }},
};

// A dark desktop theme as Qt's own Fusion style draws it.
QPalette DarkPalette()
{
    QPalette p;
    // Three base colours: the window grey, the darker base for entry fields and lists, and light
    // text.
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x20), text(0xe8, 0xe8, 0xe8);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    // Alternate rows use the window colour, a little lighter than base.
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x30));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x45, 0x45, 0x48));
    p.setColor(QPalette::Midlight, QColor(0x3a, 0x3a, 0x3d));
    p.setColor(QPalette::Mid, QColor(0x22, 0x22, 0x24));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x78, 0xb4, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xc0, 0x90, 0xff));
    // Disabled text turns mid grey, so it stays readable yet distinct from enabled text on both
    // dark backgrounds.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kiekjes Bode"));
    TMessageBox::setTesting(true);
    QStringList args = app.arguments().mid(1);
    // The flag may stand anywhere among the arguments. Fusion is chosen because it draws with the
    // application palette set next.
    if (args.removeAll(QStringLiteral("--donker")) > 0) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DarkPalette());
    }
    // With the flag removed, the first argument must be the folder. Exit code 2 marks a usage
    // error and 1 a failure.
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: kiekjes_screenshots [--donker] <folder> [name...]\n";
        return 2;
    }
    const QDir folder(args.first());
    if (!QDir().mkpath(folder.path()))
        return 1;
    // A name that matches no entry is passed over without a message.
    const QStringList wanted = args.mid(1);
    // One sample serves all shots, so the enlarged-view shots share one order and all main windows
    // share one temporary folder.
    TSample sample;
    int failures = 0;
    for (const TShot &shot : Shots) {
        const QString name = QString::fromLatin1(shot.name);
        if (!wanted.isEmpty() && !wanted.contains(name))
            continue;
        // Owning the window here deletes it, with the dialogs parented to it, before the next
        // shot.
        std::unique_ptr<QWidget> window(shot.open(sample));
        if (!window) {
            QTextStream(stderr) << "could not open " << name << "\n";
            ++failures;
            continue;
        }
        // Let the window manager map it and the layouts settle before grabbing.
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QThread::msleep(20);
        }
        const QString file = folder.filePath(name + QStringLiteral(".png"));
        // The window as the screen shows it, with the window manager's frame and title bar;
        // the widget alone where no screen picture can be had.
        const QRect frame = window->frameGeometry();
        // Window id 0 takes the frame's rectangle from the whole screen, so anything lying over
        // the window is in the picture too. Where the platform gives no such picture, the result
        // is null.
        QPixmap picture = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        if (picture.isNull())
            picture = window->grab();
        if (picture.save(file)) {
            // Each written file is listed with the widget's size, not the frame's.
            QTextStream(stdout) << file << " " << window->width() << "x" << window->height() << "\n";
        } else {
            QTextStream(stderr) << "could not write " << file << "\n";
            ++failures;
        }
    }
    // Returns 0 only when every chosen shot opened and was saved.
    return failures == 0 ? 0 : 1;
}
