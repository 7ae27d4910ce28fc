// The welcome emblem's rings and glow, rasterised directly, against the same
// layers drawn as vector shapes by QPainter: the fast path must not change
// the picture, at any moment of the loop, during the entrance, faded, and on
// a high-density screen.
#include "ui/kit/Theme.h"
#include "ui/onboarding/EmblemBackdrop.h"
#include "ui/onboarding/WelcomeScene.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTest>
#include <cmath>

namespace {

// The layers as QPainter draws them: three rings with a border inside the
// circle, then the glow's radial gradient over them.
QImage vectorBackdrop(QSize size, QPointF centre, double pixelsPerPoint, const EmblemBackdrop::Look& look)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(centre);
    painter.scale(pixelsPerPoint, pixelsPerPoint);
    if (look.rings) {
        for (const Welcome::Ring& ring : look.ringStates) {
            painter.setOpacity(look.opacity * ring.opacity);
            const double side = 104 * ring.scale;
            const double line = 1.5 * ring.scale;
            QRectF circle(-side / 2, -side / 2, side, side);
            circle.adjust(line / 2, line / 2, -line / 2, -line / 2);
            painter.setPen(QPen(look.accent, line));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle);
        }
    }
    painter.setOpacity(look.opacity);
    const double radius = 75 * look.glowScale;
    QRadialGradient gradient(QPointF(0, 0), radius);
    gradient.setColorAt(0, Theme::withOpacity(look.accent, 0.35));
    gradient.setColorAt(1, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    return image;
}

}  // namespace

class TestEmblemBackdrop : public QObject {
    Q_OBJECT

private slots:
    void matchesTheVectorDrawing_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("pixelsPerPoint");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<QPointF>("offset");  // of the centre from a pixel corner
        QTest::newRow("waiting") << 0.5 << 1.0 << 1.0 << QPointF(0, 0);
        QTest::newRow("typing") << 1.5 << 1.0 << 1.0 << QPointF(0, 0);
        QTest::newRow("a ring just born") << 2.4 * 3 + 0.01 << 1.0 << 1.0 << QPointF(0, 0);
        QTest::newRow("glow at its largest") << M_PI / 4.4 << 1.0 << 1.0 << QPointF(0, 0);
        QTest::newRow("entrance, small and faint") << 0.2 << 0.62 << 0.4 << QPointF(0, 0);
        QTest::newRow("entrance, overshooting") << 0.4 << 1.06 << 1.0 << QPointF(0, 0);
        QTest::newRow("off the pixel grid") << 3.3 << 1.0 << 1.0 << QPointF(0.3, 0.7);
        QTest::newRow("high-density screen") << 4.1 << 2.0 << 1.0 << QPointF(0, 0);
        QTest::newRow("fractional scale") << 5.2 << 1.25 << 1.0 << QPointF(0.5, 0.25);
    }

    void matchesTheVectorDrawing()
    {
        QFETCH(double, t);
        QFETCH(double, pixelsPerPoint);
        QFETCH(double, opacity);
        QFETCH(QPointF, offset);
        const Welcome::Frame frame = Welcome::frame(t, false);
        const EmblemBackdrop::Look look = EmblemBackdrop::look(frame, Theme::accent(), opacity);
        const int side = int(std::ceil(2 * EmblemBackdrop::reach() * 1.1 * pixelsPerPoint)) + 2;
        const QPointF centre = QPointF(side / 2, side / 2) + offset;

        QImage fast(side, side, QImage::Format_ARGB32_Premultiplied);
        fast.fill(Qt::red);  // every pixel must be written
        EmblemBackdrop::render(fast, centre, pixelsPerPoint, look);
        const QImage reference = vectorBackdrop(fast.size(), centre, pixelsPerPoint, look);

        int worst = 0;
        double inkFast = 0, inkReference = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QRgb a = fast.pixel(x, y), b = reference.pixel(x, y);
                worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                  std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                inkFast += qAlpha(a);
                inkReference += qAlpha(b);
            }
        }
        // Antialiased edges may differ a little pixel by pixel (by up to about
        // a tenth); the picture as a whole may not.
        QVERIFY2(worst <= 32, qPrintable(QStringLiteral("largest difference %1 of 255").arg(worst)));
        QVERIFY2(std::abs(inkFast - inkReference) <= 0.025 * inkReference,
                 qPrintable(QStringLiteral("ink %1 against %2").arg(inkFast).arg(inkReference)));
    }
};

QTEST_MAIN(TestEmblemBackdrop)
#include "tst_emblembackdrop.moc"
