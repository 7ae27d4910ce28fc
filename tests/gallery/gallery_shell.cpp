// The shell's windows, for the gallery: the main window on each pane, and the
// tray window in each phase of a dictation.
#include <QPainter>
#include <QVBoxLayout>
#include <deque>

#include "Gallery.h"
#include "app/DemoData.h"
#include "app/Preferences.h"
#include "model/store/Library.h"
#include "support/UiRig.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/TrayWindow.h"

namespace {

Launch demo()
{
    Launch launch;
    launch.demo = true;
    return launch;
}

// Holds the shared objects for as long as the window it shows.
class ShellSample : public QWidget {
public:
    // `wayland`: a user past the first-run guide in a Wayland session, where no key can be
    // watched; otherwise the demo.
    explicit ShellSample(bool wayland = false) : rig(wayland ? Launch{} : demo())
    {
        if (wayland) {
            rig.controller.permissions.wayland = true;
            rig.controller.permissions.access = false;
            rig.state->refreshPermissions();
            rig.prefs->setOnboarded(true);
        }
        DemoData::fill(*rig.library);
        rig.install(QStringLiteral("parakeet-v3"));
        rig.prefs->setModelID(QStringLiteral("parakeet-v3"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    void hold(QWidget* window)
    {
        window->setWindowFlags(Qt::Widget);
        layout()->addWidget(window);
    }
    UiRig rig;
    QColor desktop;  // what a window with clear margins shows through them, when set

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (desktop.isValid()) QPainter(this).fillRect(rect(), desktop);
    }
};

QWidget* mainWindowOn(Pane pane, bool wayland = false)
{
    auto* sample = new ShellSample(wayland);
    auto* window = new MainWindow(sample->rig.env());
    window->setSection(pane);
    sample->hold(window);
    return sample;
}

const bool panesRegistered = [] {
    static std::deque<Gallery::Registrar> entries;
    for (Pane pane : Panes::all())
        entries.emplace_back(QStringLiteral("shell-main-") + Panes::rawValue(pane), [pane] { return mainWindowOn(pane); },
                             QSize(1040, 700));
    return true;
}();

QWidget* trayWindowIn(const QString& phase, bool composited = false, bool wayland = false,
                      const QString& modeName = {})
{
    auto* sample = new ShellSample(wayland);
    UiRig& rig = sample->rig;
    if (!modeName.isEmpty()) {
        rig.library->setCustomModes({Mode{QStringLiteral("long"), modeName, QStringLiteral("sparkle"), {}, {}, true, false}});
        rig.prefs->setDefaultModeID(QStringLiteral("long"));
    }
    rig.controller.speech.hold = true;
    if (phase != "idle") {
        rig.state->startRecording(false);
        for (int i = 0; i < 28; ++i) rig.controller.recorder.emitLevel(float((i * 37) % 100) / 100.0f);
    }
    if (phase == "transcribing" || phase == "done") {
        rig.controller.clock.advance(1.0);
        rig.state->finishRecording();
    }
    if (phase == "done") rig.controller.speech.releaseAll();
    auto* window = new TrayWindow(rig.env(), {});
    window->setComposited(composited);
    // A plain mid-tone desktop behind it, so the corners and the shadow show.
    if (composited) sample->desktop = QColor(0x8a, 0x94, 0x9e);
    sample->hold(window);
    return sample;
}

const QSize traySize(TrayWindow::width, 420);
const Gallery::Registrar trayIdle("shell-tray-idle", [] { return trayWindowIn("idle"); }, traySize);
const Gallery::Registrar trayRecording("shell-tray-recording", [] { return trayWindowIn("recording"); }, traySize);
const Gallery::Registrar trayTranscribing("shell-tray-transcribing", [] { return trayWindowIn("transcribing"); },
                                          traySize);
const Gallery::Registrar trayDone("shell-tray-done", [] { return trayWindowIn("done"); }, traySize);
const Gallery::Registrar mainWayland("shell-main-home-wayland", [] { return mainWindowOn(Pane::home, true); },
                                     QSize(1040, 700));
const Gallery::Registrar trayWayland("shell-tray-idle-wayland", [] { return trayWindowIn("idle", false, true); },
                                     traySize);
// The default mode named with 200 letters: the panel keeps its width.
const Gallery::Registrar trayLongMode("shell-tray-long-mode", [] {
    return trayWindowIn("idle", false, false,
                        QStringLiteral("Quarterly board report for the investors ").repeated(5).left(200));
}, traySize);
// As a compositor shows it: rounded, with its shadow in the margins around.
const Gallery::Registrar trayShadow("shell-tray-shadow", [] { return trayWindowIn("done", true); },
                                    traySize.grownBy(TrayWindow::shadowMargins));

}  // namespace
