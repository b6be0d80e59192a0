#pragma once

#include <QString>
#include <QStringList>

// The files and folders of a program folder that belong to the program: its
// database, settings, guest list and its record, product configuration, printer stores, window
// lock, font aliases and card pictures. Nothing the program writes for a user (a
// PDF, an export) may land on one of them, whether it exists yet or not.

// The lock file that keeps a second window from starting.
inline const QString InstanceLockFileName = QStringLiteral("qingjian.lock");
// The folder of the card pictures.
inline const QString PictureFolderName = QStringLiteral("Img/");
// The picture folder of the program folder (SystemInfomation.AppPath), ending in '/'.
QString pictureFolder();
// The folder of the font aliases, fonts/fonts.conf.
inline const QString FontFolderName = QStringLiteral("fonts/");

// The program's own entries, relative to the program folder: files by name,
// folders by name ending in '/'.
QStringList programOwnEntries();

// The program's own entry that writing path would replace or write into, as
// programOwnEntries() names it; empty when none. The paths are compared resolved:
// symbolic links followed, the folder made canonical and the file name kept, so
// that a file that does not exist yet is found as well as one that does. folder
// is the program folder.
QString programOwnEntryAt(const QString& path, const QString& folder);

// path with its symbolic links followed to the end and its folder made canonical;
// the file name is kept, so the file need not exist. Empty when the folder does not
// exist (or the links go round in circles).
QString resolvedPath(const QString& path);
