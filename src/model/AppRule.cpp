#include "model/AppRule.h"

AppRule AppRule::fresh(const char* bundleID, const char* appName, const char* modeID)
{
    return AppRule{QUuid::createUuid(), QString::fromUtf8(bundleID), QString::fromUtf8(appName),
                   QString::fromUtf8(modeID), false};
}

const AppRule& AppRule::claude()
{
    static const AppRule rule{QUuid::createUuid(), QStringLiteral("com.anthropic.claudefordesktop"),
                              QStringLiteral("Claude"), QStringLiteral("clean"), true};
    return rule;
}

const QList<AppRule>& AppRule::defaults()
{
    static const QList<AppRule> rules = [] {
        const auto rule = &AppRule::fresh;
        // Desktop-file IDs: the same application on Linux where it exists,
        // else the usual counterpart on the desktop; Claude and Messages have
        // neither and keep their original identifiers.
        return QList<AppRule>{
            claude(),
            rule("thunderbird", "Thunderbird", "email"),
            rule("slack", "Slack", "message"),
            rule("com.apple.MobileSMS", "Messages", "message"),
            rule("org.gnome.Builder", "Builder", "code"),
            rule("code", "Visual Studio Code", "code"),
            rule("org.gnome.Terminal", "Terminal", "code"),
            rule("org.gnome.Notes", "Notes", "notes"),
        };
    }();
    return rules;
}
