// The theme: its fixed colours, light or dark from the application palette,
// and the kit's colours following a palette change.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include "ui/kit/Card.h"
#include "ui/kit/Label.h"
#include "ui/kit/Theme.h"

// Tests fixed brand colours, then light or dark chosen from the application palette and the kit
// widgets' colours following a palette change.
class TestTheme : public QObject {
    Q_OBJECT

private slots:
    void brandColours();
    void followsThePalette_data();
    void followsThePalette();
};

void TestTheme::brandColours()
{
    QCOMPARE(Theme::accent(), QColor::fromRgbF(1.0f, 0.6f, 0.1f));
    QCOMPARE(Theme::accentSoft().rgb(), Theme::accent().rgb());
    // The soft accent is the accent's colour at about 14 % opacity; the test rounds alphaF times
    // 100 because the stored alpha may not give back exactly 0.14.
    QCOMPARE(qRound(Theme::accentSoft().alphaF() * 100), 14);
    QCOMPARE(Theme::whisper(), QColor::fromRgbF(0.2f, 0.78f, 0.55f));
    QCOMPARE(Theme::parakeet(), QColor::fromRgbF(0.62f, 0.48f, 1.0f));
    // The same address on both calls shows accent returns one shared object.
    QCOMPARE(&Theme::accent(), &Theme::accent());  // built once
}

void TestTheme::followsThePalette_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << QColor(0x1e, 0x1e, 0x1e) << QColor(0xf0, 0xf0, 0xf0) << true;
    QTest::newRow("light") << QColor(0xf2, 0xf2, 0xf2) << QColor(0x10, 0x10, 0x10) << false;
}

void TestTheme::followsThePalette()
{
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    QFETCH(bool, dark);
    QWidget parent;
    auto* secondary = new Label(QStringLiteral("Everything you dictated."), Theme::body(), Theme::Tone::secondary, &parent);
    auto* card = new Card(false, 16, &parent);
    // The spy must exist before the palette changes, or the signal would go unseen.
    QSignalSpy changed(Theme::Appearance::instance(), &Theme::Appearance::changed);

    const QPalette before = QApplication::palette();
    QPalette palette = before;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    // The original palette is kept in before so it can be put back at the end, leaving later rows
    // unaffected.
    QApplication::setPalette(palette);

    QCOMPARE(Theme::isDark(), dark);
    QTRY_VERIFY(changed.count() >= 1);
    QCOMPARE(changed.last().at(0).toBool(), dark);
    QCOMPARE(Theme::Appearance::instance()->dark(), dark);
    // Windows learn of the new palette through a posted event.
    QTRY_COMPARE(secondary->textColor(), Theme::withOpacity(text, 0.55));
    // Once the label has updated, the card's border is checked at once at 9 % of the text colour.
    QCOMPARE(card->borderColor(), Theme::withOpacity(text, 0.09));
    QApplication::setPalette(before);
    QTRY_COMPARE(secondary->textColor(), Theme::secondary(before));
}

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
