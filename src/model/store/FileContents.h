#pragma once

#include <QByteArray>
#include <QFile>

// The whole contents of a file opened for reading. A regular file is mapped
// and read in place: no copy of a long history is made first. The bytes then
// stay valid while `file` stays open and unchanged; the library's own saves
// always replace a file by renaming a new one over it, never changing the
// one that is open. Check `file.error()` afterwards.
namespace FileContents {
QByteArray read(QFile& file);
}
