#pragma once

#include <QString>

// The program's own folder for user data: $XDG_DATA_HOME/Tovrin, created with
// mode 0700 (and any missing parents) on first use. It holds the library's
// files and the Models folder. A failure to create it is not reported: writes
// into it then fail in turn.
namespace DataFolder {
QString path();

// Creates `folder` (and missing parents) readable by the user alone, unless it
// exists already. A failure is logged, not reported.
void createPrivate(const QString& folder);
}
