/*
 * Builds the widget for a pane, or the onboarding guide, as a new object under the given parent.
 * Only the Home view receives the `go` callback. The Settings view is handed the login-item state
 * as it reads at build time.
 */
#include "ui/shell/PaneFactory.h"

#include "services/system/LoginItem.h"
#include "ui/files/FilesView.h"
#include "ui/history/HistoryView.h"
#include "ui/home/HomeView.h"
#include "ui/models/ModelsView.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/personalize/DictionaryView.h"
#include "ui/personalize/ModesView.h"
#include "ui/personalize/SnippetsView.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/UiEnvironment.h"

#include <QWidget>

QWidget* createPaneView(Pane pane, const UiEnvironment& env, std::function<void(Pane)> go, QWidget* parent)
{
    switch (pane) {
    case Pane::home: return new HomeView(env, std::move(go), parent);
    case Pane::history: return new HistoryView(env, parent);
    case Pane::files: return new FilesView(env, parent);
    case Pane::dictionary: return new DictionaryView(env, parent);
    case Pane::snippets: return new SnippetsView(env, parent);
    case Pane::modes: return new ModesView(env, parent);
    case Pane::models: return new ModelsView(env, parent);
    case Pane::settings: {
        // Whether Tovrin starts at login, as it stands when the pane is built.
        const bool launchAtLogin = LoginItem::isEnabled();
        return new SettingsView(env, launchAtLogin, parent);
    }
    }
    // A switch over an enum class is not taken as exhaustive, so without this return control could
    // reach the end of a function that must return a value.
    return new QWidget(parent);  // not reached: every pane has its view
}

QWidget* createOnboardingView(const UiEnvironment& env, QWidget* parent)
{
    return new OnboardingView(env, parent);
}
