// The animated welcome at several moments of its loop, and as the still
// picture shown when the desktop asks for reduced motion; the first-run guide
// at each of its steps, in the states a new user meets them.
#include <QPainter>
#include <QVBoxLayout>
#include <memory>

#include "Gallery.h"
#include "app/AppState.h"
#include "support/UiRig.h"
#include "ui/kit/FrameClock.h"
#include "ui/kit/Theme.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/onboarding/TryItBox.h"
#include "ui/onboarding/WelcomeHero.h"

namespace {

// The welcome frozen `offset` seconds after it was shown, on the window background.
class WelcomeAt : public QWidget {
public:
    WelcomeAt(double offset, bool reduced) : m_offset(offset)
    {
        m_clock.setTimeSource([this] { return m_time; });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(new WelcomeHero(this, &m_clock, reduced));
    }

protected:
    // Runs after the scene's own show event, which starts its clock.
    void showEvent(QShowEvent*) override { m_time = 1000 + m_offset; }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Theme::paintWindowBackground(painter, rect(), palette());
    }

private:
    FrameClock m_clock;
    double m_time = 1000;
    double m_offset;
};

constexpr double settled = 7.4 * 2;  // a later loop, long after the entrance

const Gallery::Registrar entering(QStringLiteral("welcome-entrance-0.4s"), [] { return new WelcomeAt(0.4, false); });
const Gallery::Registrar entering2(QStringLiteral("welcome-entrance-0.7s"), [] { return new WelcomeAt(0.7, false); });
const Gallery::Registrar waiting(QStringLiteral("welcome-waiting"), [] { return new WelcomeAt(settled + 0.5, false); });
const Gallery::Registrar typing(QStringLiteral("welcome-typing"), [] { return new WelcomeAt(settled + 1.5, false); });
const Gallery::Registrar complete(QStringLiteral("welcome-complete"), [] { return new WelcomeAt(settled + 3.2, false); });
const Gallery::Registrar erasing(QStringLiteral("welcome-erasing"), [] { return new WelcomeAt(settled + 6.62, false); });
const Gallery::Registrar reduced(QStringLiteral("welcome-reduced-motion"), [] { return new WelcomeAt(0, true); });

// The guide at one step, over the test rig's controller and engine, on the
// window background as the sheet shows it.
class GuideAt : public QWidget {
public:
    struct Setup {
        int step = 0;
        bool microphone = true;
        bool keyboardAccess = true;
        bool modelInstalled = false;
        QString sample = QString();
        bool wayland = false;  // no key can be watched: the record button instead
    };

    explicit GuideAt(const Setup& setup) : m_rig(std::make_unique<UiRig>())
    {
        m_rig->controller.permissions.wayland = setup.wayland;
        m_rig->controller.permissions.microphone = setup.microphone;
        m_rig->controller.permissions.access = setup.keyboardAccess;
        m_rig->state->refreshPermissions();
        if (setup.modelInstalled) m_rig->install(QStringLiteral("parakeet-v3"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* guide = new OnboardingView(m_rig->env(), this, true);
        guide->setStep(setup.step);
        if (auto* box = guide->findChild<TryItBox*>()) box->setText(setup.sample);
        layout->addWidget(guide);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
    }

private:
    std::unique_ptr<UiRig> m_rig;
};

QWidget* guide(const GuideAt::Setup& setup)
{
    return new GuideAt(setup);
}

const QSize sheet(OnboardingView::kWidth, OnboardingView::kHeight);
const Gallery::Registrar guideWelcome(QStringLiteral("guide-0-welcome"), [] { return guide({}); }, sheet);
const Gallery::Registrar guidePermissions(QStringLiteral("guide-1-permissions-no-keyboard-access"),
                                          [] { return guide({.step = 1, .keyboardAccess = false}); }, sheet);
const Gallery::Registrar guidePermissionsNone(QStringLiteral("guide-1-permissions-none"),
                                              [] { return guide({.step = 1, .microphone = false, .keyboardAccess = false}); },
                                              sheet);
const Gallery::Registrar guidePermissionsAll(QStringLiteral("guide-1-permissions-granted"),
                                             [] { return guide({.step = 1}); }, sheet);
const Gallery::Registrar guideModel(QStringLiteral("guide-2-model"), [] { return guide({.step = 2}); }, sheet);
const Gallery::Registrar guideModelReady(QStringLiteral("guide-2-model-installed"),
                                         [] { return guide({.step = 2, .modelInstalled = true}); }, sheet);
const Gallery::Registrar guideTryIt(QStringLiteral("guide-3-try-it"), [] { return guide({.step = 3}); }, sheet);
const Gallery::Registrar guideTryItWayland(QStringLiteral("guide-3-try-it-wayland"),
                                           [] { return guide({.step = 3, .keyboardAccess = false, .wayland = true}); },
                                           sheet);
const Gallery::Registrar guideTryItTyped(
    QStringLiteral("guide-3-try-it-dictated"),
    [] { return guide({.step = 3, .sample = QStringLiteral("Hello from my first dictation, it works.")}); }, sheet);

}  // namespace
