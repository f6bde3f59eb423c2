/*
 * Rates how finely a photo's pixels cover a print of a given size in centimetres, from 0 (at least
 * 320 pixels per inch) down to 4 (under 96), and keeps a per-thread error code. GetPrintQuality
 * checks the file and short side first, then decodes once at an eighth and rates the stored sizes.
 * CheckAndRatePhoto uses that one decode for the thumbnail too. GetQualityError hands out and
 * resets the code, and QualityErrorText turns a code into its text.
 */
#include "UQuality.h"

#include "app/Errors.h"
#include "imaging/Thumbnails.h"

#include <QFileInfo>

namespace {

// Each thread sees only the error of its own last rating.
thread_local uint16_t LastQualityError = QualityErrorNone;

const char *const QualityErrorTexts[QualityErrorCount] = {
    "Geen fouten opgetreden",
    "Bestand bestaat niet",
    "Breedte is 0 of kleiner",
    "Ongeldige afbeelding",
    "Ongeldige bewerking op een afbeelding",
    "Onbekende fout",
};

// The rating's checks before any decoding: 0 when the photo may be decoded.
uint16_t precheck(const QString &fileName, double shortSideCm)
{
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists() || info.isDir())
        return QualityErrorFileMissing;
    // The negated test also rejects a NaN short side, not only sides under 1 cm.
    if (!(shortSideCm >= 1.0))
        return QualityErrorWidth;
    return QualityErrorNone;
}

// One pass of the decoder over every byte at one eighth, keeping the pixels (turned upright
// by the camera's orientation) only when a thumbnail is to be made of them. The sizes it
// reports stay the stored ones, which the rating uses.
TDecodeResult decodeOnce(const QString &fileName, bool forThumbnail = false)
{
    TDecodeOptions options;
    options.scale = TDecodeScale::Eighth;
    options.keepPicture = forThumbnail;
    options.upright = forThumbnail;
    return DecodeJpegFile(fileName, options);
}

// The rating of a decode outcome; sets `error`.
TQuality rateDecoded(const TDecodeResult &decoded, double &longSideCm, double shortSideCm, uint16_t &error)
{
    // A decode error gives level 3, the same level GetPrintQuality returns for a failed precheck.
    error = QualityErrorOfKind(decoded.error);
    if (error != QualityErrorNone)
        return 3;
    const int w = decoded.imageWidth;
    const int h = decoded.imageHeight;
    // The sides are sorted, so a 4000 x 3000 photo and a 3000 x 4000 one rate alike.
    return RatePixelSides(w < h ? w : h, w < h ? h : w, longSideCm, shortSideCm);
}

} // namespace

uint16_t QualityErrorOfKind(TImageErrorKind kind)
{
    switch (kind) {
    case TImageErrorKind::None: return QualityErrorNone;
    case TImageErrorKind::InvalidPicture: return QualityErrorInvalidPicture;
    case TImageErrorKind::InvalidOperation: return QualityErrorInvalidOperation;
    case TImageErrorKind::Other: break;
    }
    return QualityErrorUnknown;
}

TQuality RatePixelSides(int shortPixels, int longPixels, double &longSideCm, double shortSideCm)
{
    // Pixels per inch along the short side: 1500 pixels over 10 cm (about 3.94 inches) give about
    // 381, level 0.
    double d = shortPixels / CmToInch(shortSideCm);
    // A long side under 1 cm is derived and written back: 3000 x 4000 pixels on 10 cm become 13.33
    // cm. Otherwise the lower of the two densities decides.
    if (longSideCm < 1.0) {
        longSideCm = shortSideCm * (double(longPixels) / double(shortPixels));
    } else {
        const double e = longPixels / CmToInch(longSideCm);
        if (e < d)
            d = e;
    }
    if (d >= 320) return 0;
    if (d >= 220) return 1;
    if (d >= 128) return 2;
    if (d >= 96) return 3;
    return 4;
}

TQuality GetPrintQuality(const QString &fileName, double &longSideCm, double shortSideCm)
{
    LastQualityError = precheck(fileName, shortSideCm);
    if (LastQualityError != QualityErrorNone)
        return 3;
    uint16_t error = QualityErrorNone;
    const TQuality level = rateDecoded(decodeOnce(fileName), longSideCm, shortSideCm, error);
    LastQualityError = error;
    return level;
}

uint16_t GetQualityError()
{
    // Reading clears the code, so the next call reports only later errors.
    const uint16_t code = LastQualityError;
    LastQualityError = QualityErrorNone;
    return code;
}

QString QualityErrorText(int code)
{
    if (code < 0 || code >= QualityErrorCount)
        throw ERangeError();
    return QString::fromLatin1(QualityErrorTexts[code]);
}

TAddPhotoCheck CheckAndRatePhoto(const QString &fileName, double longSideCm, double shortSideCm, int thumbnailSide)
{
    TAddPhotoCheck check;
    check.lengte = longSideCm;
    // The pixels are kept only when a thumbnail is asked for; rating needs just the sizes.
    const TDecodeResult decoded = decodeOnce(fileName, thumbnailSide > 0);
    if (decoded.ok() && thumbnailSide > 0)
        check.thumbnail = ThumbnailOf(decoded.picture, thumbnailSide);
    check.kind = decoded.error;
    check.message = decoded.message;
    check.readable = decoded.ok();
    if (!check.readable)
        return check;
    check.width = decoded.imageWidth;
    check.height = decoded.imageHeight;
    // Here the precheck runs after decoding. When it fails, qualityError holds its code and
    // kwaliteit is not set.
    check.qualityError = precheck(fileName, shortSideCm);
    if (check.qualityError == QualityErrorNone)
        check.kwaliteit = rateDecoded(decoded, check.lengte, shortSideCm, check.qualityError);
    return check;
}
