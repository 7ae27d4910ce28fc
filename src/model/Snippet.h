#pragma once

#include <QString>
#include <QUuid>

// A voice shortcut: the spoken trigger is replaced by the expansion.
struct Snippet {
    QUuid id = QUuid::createUuid();
    QString trigger;
    QString expansion;

    bool operator==(const Snippet&) const = default;
};
