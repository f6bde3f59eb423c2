#pragma once
// The program's icon on every window: the installed theme icon named after the desktop entry,
// or, where none is installed (a build tree), the same stack of prints drawn in code.

#include <QIcon>
#include <QString>

// The desktop entry's id, which is also the icon's name and the windows' desktop file name.
inline QString DesktopEntryId() { return QStringLiteral("nl.kiekjesbode.Kiekjesbode"); }

QIcon ProgramIcon();
