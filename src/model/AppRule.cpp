#include "model/AppRule.h"

const AppRule& AppRule::claude()
{
    static const AppRule rule{QUuid::createUuid(), QStringLiteral("com.anthropic.claudefordesktop"),
                              QStringLiteral("Claude"), QStringLiteral("clean"), true};
    return rule;
}

const QList<AppRule>& AppRule::defaults()
{
    static const QList<AppRule> rules = [] {
        auto rule = [](const char* bundleID, const char* appName, const char* modeID) {
            return AppRule{QUuid::createUuid(), QString::fromUtf8(bundleID), QString::fromUtf8(appName),
                           QString::fromUtf8(modeID), false};
        };
        return QList<AppRule>{
            claude(),
            rule("com.apple.mail", "Mail", "email"),
            rule("com.tinyspeck.slackmacgap", "Slack", "message"),
            rule("com.apple.MobileSMS", "Messages", "message"),
            rule("com.apple.dt.Xcode", "Xcode", "code"),
            rule("com.microsoft.VSCode", "Visual Studio Code", "code"),
            rule("com.apple.Terminal", "Terminal", "code"),
            rule("com.apple.Notes", "Notes", "notes"),
        };
    }();
    return rules;
}
