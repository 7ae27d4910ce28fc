#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// File names as the system spells them. A Linux file name is bytes, mostly
// UTF-8 but not always; Qt decodes names as UTF-8 and turns the bytes it
// cannot read into U+FFFD, so such a file could never be opened again. These
// functions keep every byte: a byte that is not part of valid UTF-8 becomes
// the lone surrogate U+DC80...U+DCFF (as other languages' runtimes do), and
// goes back to the same byte when the name is handed to the system.
namespace NativePath {

// The name as bytes → text that keeps every byte.
QString decode(const QByteArray& bytes);
// Text from decode() (or any text) → the bytes to hand to the system.
QByteArray encode(const QString& path);
// The local file a file: URL names (as from a drop), every byte kept.
QString fromUrl(const QUrl& url);
// `path` made absolute against the current folder (as the system spells it).
QString absolute(const QString& path);
// The name as it may be shown or stored: kept bytes shown as U+FFFD.
QString display(const QString& path);
// Whether `path` has a character Qt put in for bytes it could not read (as
// the file dialog's names do): such a name cannot reach its file.
bool hasUnreadableBytes(const QString& path);

}  // namespace NativePath
