#pragma once

#include "ui/shell/UiEnvironment.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>

class QDialog;
class QWidget;

// The first-run guide, shown as a window-modal sheet of the main window while
// the user has not been onboarded (never with "-demo"). Every way the sheet
// goes away (the guide's finished(), Escape, closing it) marks the user as
// onboarded; turning that setting off again brings back a new guide at once.
class FirstRunSheet : public QObject {
    Q_OBJECT
public:
    // Builds the guide for a new sheet; nothing means there is no guide to show.
    using GuideFactory = std::function<QWidget*(QWidget* parent)>;

    FirstRunSheet(const UiEnvironment& env, QWidget* window, GuideFactory guide);

    // Not onboarded, and not the demo.
    bool isDue() const;
    // The sheet on screen, if any.
    QDialog* dialog() const { return m_dialog; }

    // Shows or closes the sheet as the settings say (only over a visible window).
    void update();

signals:
    void shown();

private:
    void open();

    UiEnvironment m_env;
    QWidget* m_window;
    GuideFactory m_guide;
    QPointer<QDialog> m_dialog;
};
