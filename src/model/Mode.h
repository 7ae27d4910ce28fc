#pragma once

#include <QList>
#include <QString>

// One way of finishing a dictation. An empty (after trimming) prompt means the
// mode runs on this computer only, with no AI rewrite.
struct Mode {
    QString id;
    QString name;
    QString icon;  // name of a symbol icon in resources/icons
    QString summary;
    QString prompt;
    bool removeFillers = true;
    bool builtIn = false;

    static const QList<Mode>& builtIns();
    static const Mode& fallback();  // the built-in "clean" mode

    bool operator==(const Mode&) const = default;
};
