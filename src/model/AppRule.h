#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// A per-application rule: the mode to use in an application, and whether to
// press Return after the text is inserted there.
struct AppRule {
    QUuid id = QUuid::createUuid();
    QString bundleID;  // the application's desktop-file ID
    QString appName;
    QString modeID;
    bool autoSubmit = false;

    // Made once per run, on first use.
    static const AppRule& claude();
    static const QList<AppRule>& defaults();

    bool operator==(const AppRule&) const = default;
};
