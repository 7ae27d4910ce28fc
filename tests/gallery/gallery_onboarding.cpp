// The animated welcome at several moments of its loop, and as the still
// picture shown when the desktop asks for reduced motion.
#include <QPainter>
#include <QVBoxLayout>

#include "Gallery.h"
#include "ui/kit/FrameClock.h"
#include "ui/kit/Theme.h"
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

}  // namespace
