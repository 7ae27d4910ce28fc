// Symbol images: found through "icons:", tinted when drawn, cached, and a
// placeholder with one log line for a name that has no image.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "support/LogCapture.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Symbols.h"

namespace {

// A black square covering the middle of a 100 × 100 drawing; the rim stays empty.
const QByteArray kSquare = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'>"
                           "<rect x='25' y='25' width='50' height='50' fill='#000'/></svg>";

void write(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

}  // namespace

class TestSymbols : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void tintsTheDrawing_data();
    void tintsTheDrawing();
    void unknownNameGivesPlaceholder_data();
    void unknownNameGivesPlaceholder();
    void viewDrawsInItsColour();

private:
    QTemporaryDir m_root;
    QString m_icons;
};

void TestSymbols::initTestCase()
{
    QVERIFY(m_root.isValid());
    m_icons = m_root.filePath(QStringLiteral("icons"));
    QVERIFY(QDir().mkpath(m_icons));
    write(m_icons + QStringLiteral("/test.square.svg"), kSquare);
    // Beside the icons folder, never reachable through a symbol name.
    write(m_root.filePath(QStringLiteral("outside.svg")), kSquare);
    Kit::initResources();
    QDir::setSearchPaths(QStringLiteral("icons"), {m_icons, QStringLiteral(":/icons")});
}

void TestSymbols::tintsTheDrawing_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("red") << QColor(Qt::red) << 1.0;
    QTest::newRow("half-transparent blue") << QColor(0, 0, 255, 128) << 1.0;
    QTest::newRow("green at ratio 2") << QColor(Qt::green) << 2.0;
}

void TestSymbols::tintsTheDrawing()
{
    QFETCH(QColor, color);
    QFETCH(qreal, ratio);
    QVERIFY(Symbols::exists(QStringLiteral("test.square")));
    const QPixmap pixmap = Symbols::icon(QStringLiteral("test.square"), color, 20, ratio);
    QCOMPARE(pixmap.devicePixelRatio(), ratio);
    QCOMPARE(pixmap.size(), QSize(20, 20) * ratio);
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const int centre = image.width() / 2;
    QCOMPARE(image.pixelColor(centre, centre).rgba(), color.rgba());
    QCOMPARE(image.pixelColor(1, 1).alpha(), 0);
    // Asked again: the same image from the cache.
    QCOMPARE(Symbols::icon(QStringLiteral("test.square"), color, 20, ratio).cacheKey(), pixmap.cacheKey());
}

void TestSymbols::unknownNameGivesPlaceholder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("no such image") << "no.such.symbol";
    QTest::newRow("outside the icons folder") << "../outside";
    QTest::newRow("absolute path") << QString(m_root.filePath(QStringLiteral("outside")));
}

void TestSymbols::unknownNameGivesPlaceholder()
{
    QFETCH(QString, name);
    LogCapture log;
    QVERIFY(!Symbols::exists(name));
    const QImage first = Symbols::icon(name, Qt::red, 24, 1).toImage();
    const QImage again = Symbols::icon(name, Qt::blue, 32, 1).toImage();
    QCOMPARE(again.size(), QSize(32, 32));

    const QStringList lines = log.linesStartingWith(QStringLiteral("Tovrin: "));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(name));
    QVERIFY(Symbols::missingNames().contains(name));
    // A placeholder outline, not the square drawing: the centre stays clear,
    // something is drawn in the given colour.
    QCOMPARE(first.pixelColor(12, 12).alpha(), 0);
    bool drawn = false;
    for (int y = 0; y < first.height() && !drawn; ++y)
        for (int x = 0; x < first.width() && !drawn; ++x) drawn = first.pixelColor(x, y) == QColor(Qt::red);
    QVERIFY(drawn);
}

void TestSymbols::viewDrawsInItsColour()
{
    SymbolView view(QStringLiteral("test.square"), 16);
    QCOMPARE(view.sizeHint(), QSize(16, 16));
    QCOMPARE(view.effectiveColor(), view.palette().color(QPalette::WindowText));
    view.setColor(Qt::magenta);
    view.resize(30, 30);  // drawn centred at its size in a larger widget
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view.render(&image, {}, {}, QWidget::DrawChildren);
    QCOMPARE(image.pixelColor(15, 15), QColor(Qt::magenta));
    QCOMPARE(image.pixelColor(8, 8).alpha(), 0);  // the drawing's empty rim, 7 + 2 from the edge
    view.setTone(Theme::Tone::secondary);
    QCOMPARE(view.effectiveColor(), Theme::secondary(view.palette()));
}

QTEST_MAIN(TestSymbols)
#include "tst_symbols.moc"
