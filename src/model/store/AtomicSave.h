#pragma once

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <functional>

// Replacing a file with new contents so that a failure at any point (a full
// disk, a file-size limit, an I/O error, a crash) leaves the old file whole:
// the contents go to a new file beside the target, every write and the flush
// to disk are checked, and only then does the new file take the target's
// place in one rename. Every save of the user's data goes through here: the
// library's lists, exported files, transcripts.
//
// The new file has no name while it is written where the filesystem allows
// (O_TMPFILE); it is named ".<target>.saving-XXXXXX" only for the instant
// before the rename, or throughout where unnamed files are not available.
// A crash leaves at most that one file per save, unlocked: the next save of
// the same file removes every such file beside it that nothing holds any
// more, and so does Leftovers at start-up in the program's own folders
// (leftoverPattern). A named new file is used only once its lock is taken.
//
// The target must be a regular file or not exist yet. Links are followed to
// the end, every level of them (the file at the end is replaced, the links
// kept); a chain that ends in a name where nothing is yet creates that file.
// A link onto anything else (a device, a FIFO, a folder), such a file itself,
// or a loop of links is refused and left untouched. A replaced file keeps its permissions; a new one gets the
// usual ones (0666 less the umask).
namespace AtomicSave {

// The names of the new files, for Leftovers::remove().
inline const QString leftoverPattern = QStringLiteral(".*.saving-??????");

// Writes the contents to the device it is given; false when it could not.
// The device reports every failed write at once (it keeps no buffer).
using Writer = std::function<bool(QIODevice& device)>;

// True when `path` now holds exactly what `write` wrote. Otherwise false, the
// old file as it was, and a description of the failure in `error`.
bool replace(const QString& path, const Writer& write, QString* error = nullptr);
bool replace(const QString& path, QByteArrayView contents, QString* error = nullptr);

}  // namespace AtomicSave
