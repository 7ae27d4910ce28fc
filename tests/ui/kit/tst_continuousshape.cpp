// The continuous-corner shapes: inside their rectangle, round at the corners,
// symmetric, and sound for capsules and tiny or empty rectangles.
#include <QPainterPath>
#include <QTest>

#include "ui/kit/ContinuousShape.h"

class TestContinuousShape : public QObject {
    Q_OBJECT

private slots:
    void roundedRect_data();
    void roundedRect();
    void capsuleHasRoundEnds();
    void emptyRectGivesNoShape();
};

void TestContinuousShape::roundedRect_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<qreal>("radius");
    QTest::newRow("card") << QRectF(10, 20, 300, 120) << 14.0;
    QTest::newRow("key cap") << QRectF(0, 0, 70, 22) << 7.0;
    QTest::newRow("radius near half the height") << QRectF(0, 0, 80, 20) << 9.0;
    QTest::newRow("radius beyond half the height") << QRectF(0, 0, 80, 20) << 40.0;
    QTest::newRow("square") << QRectF(0.5, 0.5, 40, 40) << 10.0;
    QTest::newRow("tiny") << QRectF(0, 0, 3, 2) << 7.0;
    QTest::newRow("no radius") << QRectF(0, 0, 30, 10) << 0.0;
}

void TestContinuousShape::roundedRect()
{
    QFETCH(QRectF, rect);
    QFETCH(qreal, radius);
    const QPainterPath path = ContinuousShape::roundedRect(rect, radius);
    const QRectF bounds = path.boundingRect();
    QVERIFY2(qAbs(bounds.left() - rect.left()) < 0.01 && qAbs(bounds.top() - rect.top()) < 0.01
                 && qAbs(bounds.right() - rect.right()) < 0.01 && qAbs(bounds.bottom() - rect.bottom()) < 0.01,
             "the shape fills its rectangle and stays inside it");
    QVERIFY(path.contains(rect.center()));
    const qreal r = std::min({radius, rect.width() / 2, rect.height() / 2});
    if (r >= 1) {
        const qreal in = r * 0.2;
        QVERIFY2(!path.contains(rect.topLeft() + QPointF(in, in)), "the corner is cut");
        QVERIFY(!path.contains(rect.bottomRight() - QPointF(in, in)));
    }
    // Mirror-symmetric in both directions.
    for (qreal fx = 0.01; fx < 1; fx += 0.07)
        for (qreal fy = 0.01; fy < 1; fy += 0.07) {
            const QPointF p(rect.left() + fx * rect.width(), rect.top() + fy * rect.height());
            const QPointF mirroredX(rect.right() - fx * rect.width(), p.y());
            const QPointF mirroredY(p.x(), rect.bottom() - fy * rect.height());
            QCOMPARE(path.contains(p), path.contains(mirroredX));
            QCOMPARE(path.contains(p), path.contains(mirroredY));
        }
}

void TestContinuousShape::capsuleHasRoundEnds()
{
    const QRectF rect(0, 0, 100, 20);
    const QPainterPath path = ContinuousShape::capsule(rect);
    // The ends are half circles: the left end reaches the edge only at mid-height.
    QVERIFY(path.contains(QPointF(0.5, 10)));
    QVERIFY(!path.contains(QPointF(1, 3)));
    QVERIFY(path.contains(QPointF(10, 0.5)));  // the straight run starts at the radius
    // A point on the circle of the end, 45° from the axis, lies on the outline.
    const QPointF onCircle(10 - 10 * M_SQRT1_2, 10 - 10 * M_SQRT1_2);
    QVERIFY(path.contains(onCircle + QPointF(0.3, 0.3)));
    QVERIFY(!path.contains(onCircle - QPointF(0.3, 0.3)));
}

void TestContinuousShape::emptyRectGivesNoShape()
{
    QVERIFY(ContinuousShape::roundedRect(QRectF(5, 5, 0, 10), 4).isEmpty());
    QVERIFY(ContinuousShape::capsule(QRectF()).isEmpty());
}

QTEST_MAIN(TestContinuousShape)
#include "tst_continuousshape.moc"
