/*
 * Replaces each folder in a list of names by the photos TFolderWalk finds in it. The walk runs in
 * time slices, with events handled between them, so the progress dialog stays live and its stop
 * request is honoured. Names that are not folders keep their place. Folders that give no photo are
 * also collected for EmptyFoldersText.
 */
#include "FolderAdd.h"

#include "app/Feedback.h"
#include "app/UVoortgang.h"
#include "order/FolderWalk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// %3 is "map" only for exactly one folder, so zero folders reads "0 foto's gevonden in 0 mappen".
QString countText(int photos, int folders)
{
    return QStringLiteral("Map wordt doorzocht...\r%1 foto's gevonden in %2 %3")
        .arg(photos)
        .arg(folders)
        .arg(folders == 1 ? QStringLiteral("map") : QStringLiteral("mappen"));
}

} // namespace

TFolderExpansion ExpandFolders(const QStringList &names, TVoortgangsDlg &progress, int sliceMs)
{
    TFolderExpansion result;
    bool walked = false;
    for (const QString &name : names) {
        // An empty name, or anything that is not an existing directory, is kept unchanged in its
        // place.
        if (name.isEmpty() || !QFileInfo(name).isDir()) {
            result.Names << name;
            continue;
        }
        // The progress dialog is set up only when the first folder is met, so a list without
        // folders never shows it.
        if (!walked) {
            progress.SetProgress(0, countText(0, 0), ApplicationTitle());
            progress.AllowStop(true);
            walked = true;
        }
        TFolderWalk walk(name);
        int shownPhotos = -1;
        int position = 0;
        while (!walk.Step(sliceMs)) {
            if (walk.Found() != shownPhotos) {
                shownPhotos = walk.Found();
                // The total is not known beforehand: the bar goes round while the count grows.
                position = (position + 50) % 1000;
                // The bar moves only when the count changes, 50 steps each time, so it wraps after
                // every 20 updates.
                progress.SetProgress(position, countText(walk.Found(), walk.Folders()));
            }
            QCoreApplication::processEvents();
            if (progress.StopRequested()) {
                walk.Cancel();
                progress.Hide();
                // A stop drops every name, including those gathered before it, but keeps the empty
                // folders already noted.
                result.Names.clear();
                result.Stopped = true;
                return result;
            }
        }
        const QStringList photos = walk.Photos();
        if (photos.isEmpty())
            result.EmptyFolders << QDir::toNativeSeparators(name);
        result.Names << photos;
    }
    if (walked)
        progress.Hide();
    return result;
}

QString EmptyFoldersText(const QStringList &folders)
{
    QString text = folders.size() == 1 ? QStringLiteral("In deze map is geen JPEG-foto gevonden:")
                                       : QStringLiteral("In deze mappen is geen JPEG-foto gevonden:");
    for (const QString &f : folders)
        text += QStringLiteral("\r - ") + f;
    return text;
}
