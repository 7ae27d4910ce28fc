#pragma once

#include <QByteArray>
#include <QString>

// What saves and downloads cut short (a crash, a kill, a power cut) leave
// behind: their temporary files. A program writing such a file holds it
// locked (flock) for as long as it has a name, and the lock ends with the
// program, so a leftover that can be locked has no writer any more.
namespace Leftovers {

// Removes the regular files in `folder` whose names match `pattern` (a
// wildcard such as ".*.saving-??????") and that no running program holds
// locked. Never follows a link. Returns how many went.
int remove(const QString& folder, const QString& pattern);

// Removes the file at `path` when it is a regular file (never a link) that
// no running program holds locked. True when it went.
bool removeIfUnheld(const QByteArray& path);

// The program's own leftovers in its data and config folders. Only for the
// instance that holds the single-instance lock: nobody else saves there but
// a guest, whose files are locked.
int removeOurs();

// Takes the lock a writer keeps on its temporary file while it is named.
// False when another holds it.
bool lock(int fd);

}  // namespace Leftovers
