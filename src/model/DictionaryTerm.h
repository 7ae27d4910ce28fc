#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

// One entry of the user's vocabulary: `term` is the written form, `heardAs` the
// misheard variants that are replaced by it.
struct DictionaryTerm {
    QUuid id = QUuid::createUuid();
    QString term;
    QStringList heardAs;

    bool operator==(const DictionaryTerm&) const = default;
};
