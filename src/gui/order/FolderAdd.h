#pragma once
// Whole folders for the add command and drops: each folder among the names is walked for its
// photos (TFolderWalk) in slices, with the count in the progress dialog and its "&Stoppen"
// button, while the window goes on handling events.

#include <QStringList>

class TVoortgangsDlg;

struct TFolderExpansion {
    QStringList Names;          // the names with every folder replaced by its photos, in name order
    QStringList EmptyFolders;   // folders in which no photo was found
    bool Stopped = false;       // the user stopped the walk: Names is then empty
};

// `sliceMs`: how long one slice may walk before the window handles its events again.
TFolderExpansion ExpandFolders(const QStringList &names, TVoortgangsDlg &progress, int sliceMs = 20);

// The message naming the folders without photos: "In deze map is geen JPEG-foto gevonden: ..."
QString EmptyFoldersText(const QStringList &folders);
