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

    // A new rule with a fresh id that presses no Return.
    static AppRule fresh(const char* bundleID, const char* appName, const char* modeID);

    // Made once per run, on first use. The defaults are the rules a first
    // run stores; the first of them is the Claude rule itself.
    static const AppRule& claude();
    static const QList<AppRule>& defaults();

    bool operator==(const AppRule&) const = default;
};
