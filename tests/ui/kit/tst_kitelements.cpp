// The look and layout of the interface kit's elements, checked on their pixels
// and geometry (offscreen).
#include <QApplication>
#include <QCheckBox>
#include <QLayout>
#include <QScopeGuard>
#include <QStyleOptionButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include "support/FocusPixels.h"
#include "ui/kit/Card.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Label.h"
#include "ui/kit/Page.h"
#include "ui/kit/Pill.h"
#include "ui/kit/ReadableCheckBox.h"
#include "ui/kit/SectionTitle.h"
#include "ui/kit/Switch.h"
#include "ui/kit/Theme.h"

namespace {

// The widget's own drawing on a transparent image, without any background.
QImage paintOf(QWidget& widget)
{
    // A premultiplied image filled transparent keeps alpha 0 wherever the widget draws nothing,
    // which the corner checks below rely on.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without DrawWindowBackground only the widget's own painting and its children land on the
    // image, not the palette background.
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// `top` drawn over `bottom` (both with opacity), as the painter composes them.
QColor over(const QColor& top, const QColor& bottom)
{
    // Source-over alpha: a = ta + ba·(1 − ta). For example, a top alpha of 0.5 over a bottom alpha
    // of 0.55 gives 0.5 + 0.55·0.5 = 0.775.
    const qreal a = top.alphaF() + bottom.alphaF() * (1 - top.alphaF());
    // Both colours fully transparent gives a zero total alpha, and the division below would fail.
    if (a <= 0) return Qt::transparent;
    // Each channel is weighted by the share of coverage it contributes, then divided by the total
    // alpha to give an unpremultiplied channel value.
    const auto mix = [&](qreal t, qreal b) { return (t * top.alphaF() + b * bottom.alphaF() * (1 - top.alphaF())) / a; };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())), float(a));
}

// Compares each of the four channels on the 0–255 scale. The default tolerance of 3 absorbs
// rounding from premultiplied storage and the float mixing.
bool near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

// Used only in failure messages, so a mismatch shows both colours channel by channel.
QString describe(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// WCAG's contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        // sRGB channel linearisation with the WCAG threshold: small values scale linearly, larger
        // ones follow the 2.4 power curve.
        const auto linear = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The result runs from 1 for equal colours up to 21. For example, black (L = 0) against white
    // (L = 1) gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A macro, because QVERIFY2 returns from the enclosing test function on failure. A helper function
// would only return from itself.
#define COMPARE_COLOR(actual, expected) \
    QVERIFY2(near(actual, expected), qPrintable(describe(actual) + QStringLiteral(" != ") + describe(expected)))

// Long enough that it must wrap at every width used here.
const QString kLongMessage = QStringLiteral(
    "Hold the dictation key and speak. What you say appears here, searchable, with the app you dictated into "
    "and the mode that finished it. Nothing leaves this computer unless you set up an AI service.");

}  // namespace

class TestKitElements : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cardBorderFollowsHighlight_data();
    void cardBorderFollowsHighlight();
    void pillColours_data();
    void pillColours();
    void sectionTitleUpperCases_data();
    void sectionTitleUpperCases();
    void keyCapScaleKeepsItsSize();
    void emptyStateWrapsWithinItsWidth();
    void pageCentresItsColumn_data();
    void pageCentresItsColumn();
    void pageGrowsForWrappedText();
    void pageTrailingStandsOnTheTitleBaseline_data();
    void pageTrailingStandsOnTheTitleBaseline();
    void pageTakesNoTabStop();
    void pageOpensNoWindowWhileBuilt_data();
    void pageOpensNoWindowWhileBuilt();
    void switchShowsItsFocus_data();
    void switchShowsItsFocus();
    void checkBoxStaysVisibleOnACard_data();
    void checkBoxStaysVisibleOnACard();
};

// Loads the kit's resources once, before any element is built.
void TestKitElements::initTestCase() { Kit::initResources(); }

void TestKitElements::cardBorderFollowsHighlight_data()
{
    QTest::addColumn<bool>("highlighted");
    QTest::addColumn<QColor>("border");
    const QColor primary = Theme::primary();
    // Expected border: primary at 9% opacity when plain, accent at 70% when highlighted.
    QTest::newRow("plain") << false << Theme::withOpacity(primary, 0.09);
    QTest::newRow("highlighted") << true << Theme::withOpacity(Theme::accent(), 0.7);
}

void TestKitElements::cardBorderFollowsHighlight()
{
    QFETCH(bool, highlighted);
    QFETCH(QColor, border);
    auto* content = new QLabel(QStringLiteral("Two lines\nof content"));
    std::unique_ptr<Card> card(Kit::card(content, !highlighted, 16));
    // The size hint is recorded before setHighlighted, so the comparison after it shows that a
    // change of highlight leaves the geometry alone.
    const QSize otherState = card->sizeHint();
    card->setHighlighted(highlighted);
    QCOMPARE(card->sizeHint(), otherState);  // only the colour changes
    // A padding of 16 on each side adds 32 to both the content's width and its height.
    QCOMPARE(card->sizeHint(), content->sizeHint() + QSize(32, 32));
    card->resize(card->sizeHint());

    const QImage image = paintOf(*card);
    // The card's fill is the palette's Base colour at 55% opacity. The border is composed over it.
    const QColor fill = Theme::withOpacity(QApplication::palette().color(QPalette::Base), 0.55);
    const int midX = image.width() / 2, midY = image.height() / 2;
    // The 1-pixel border lies inside the outline, on the card's fill.
    COMPARE_COLOR(image.pixelColor(midX, 0), over(border, fill));
    COMPARE_COLOR(image.pixelColor(0, midY), over(border, fill));
    COMPARE_COLOR(image.pixelColor(image.width() - 1, midY), over(border, fill));
    COMPARE_COLOR(image.pixelColor(midX, image.height() - 1), over(border, fill));
    // One row further in, the pure fill already shows, so the border is exactly one pixel thick.
    COMPARE_COLOR(image.pixelColor(midX, 1), fill);
    // The corners are rounded: the very corner stays clear.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1).alpha(), 0);
}

void TestKitElements::pillColours_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QColor>("text");
    // Soft pills fill with 15% of their colour and draw text in the full colour. Filled pills use
    // the full colour with black text.
    QTest::newRow("whisper soft") << Theme::whisper() << false << Theme::withOpacity(Theme::whisper(), 0.15) << Theme::whisper();
    QTest::newRow("whisper filled") << Theme::whisper() << true << Theme::whisper() << QColor(Qt::black);
    QTest::newRow("parakeet soft") << Theme::parakeet() << false << Theme::withOpacity(Theme::parakeet(), 0.15)
                                   << Theme::parakeet();
    QTest::newRow("accent filled") << Theme::accent() << true << Theme::accent() << QColor(Qt::black);
}

void TestKitElements::pillColours()
{
    QFETCH(QColor, color);
    QFETCH(bool, filled);
    QFETCH(QColor, fill);
    QFETCH(QColor, text);
    Pill pill(QStringLiteral("Whisper"), color, filled);
    QCOMPARE(pill.accessibleName(), QStringLiteral("Whisper"));
    pill.resize(pill.sizeHint());
    const QImage image = paintOf(pill);

    // Above the text, in the middle: the capsule's fill. At the very corner: nothing.
    COMPARE_COLOR(image.pixelColor(image.width() / 2, 1), fill);
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    // The text: the glyphs' solid pixels have the text colour drawn over the fill.
    const QColor solid = over(text, fill);
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x) found = near(image.pixelColor(x, y), solid, 6);
    QVERIFY2(found, qPrintable(QStringLiteral("no text pixel of ") + describe(solid)));
    // The text is padded 8 horizontally and 3 vertically.
    const QFontMetrics metrics(pill.font());
    // Width gets 8 on each side (16 in all) and height gets 3 above and below (6 in all).
    QCOMPARE(pill.sizeHint(), QSize(metrics.horizontalAdvance(QStringLiteral("Whisper")) + 16, metrics.height() + 6));
}

void TestKitElements::sectionTitleUpperCases_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("word") << "Recent" << "RECENT";
    QTest::newRow("already upper case") << "RECENT" << "RECENT";
    QTest::newRow("digits and spaces") << "Last 14 days" << "LAST 14 DAYS";
    // Upper-casing is Unicode-aware: é becomes É.
    QTest::newRow("accents") << "Réglages" << "RÉGLAGES";
}

void TestKitElements::sectionTitleUpperCases()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    SectionTitle title(text);
    QCOMPARE(title.text(), shown);
    // The accessible name keeps the text as given, not its upper-cased display.
    QCOMPARE(title.accessibleName(), text);
    QCOMPARE(title.textFormat(), Qt::PlainText);
    QCOMPARE(title.font().pixelSize(), 10);
    QCOMPARE(title.textColor(), Theme::secondary());
}

void TestKitElements::keyCapScaleKeepsItsSize()
{
    KeyCap key(QStringLiteral("Right Alt"));
    QCOMPARE(key.accessibleName(), QStringLiteral("Right Alt"));
    const QSize natural = key.sizeHint();
    key.resize(natural);
    const QImage full = paintOf(key);
    key.setScale(0.85);
    // Scaling changes only the drawing, never the size the layout is asked for.
    QCOMPARE(key.sizeHint(), natural);
    const QImage scaled = paintOf(key);

    // The drawing shrinks towards the left edge and stays centred vertically.
    const auto inkBounds = [](const QImage& image) {
        QRect bounds;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 0) bounds |= QRect(x, y, 1, 1);
        return bounds;
    };
    const QRect before = inkBounds(full), after = inkBounds(scaled);
    QCOMPARE(before.left(), 0);
    QCOMPARE(after.left(), 0);
    // The drawn width must be within one pixel of 85% of the full one. For example, 100 pixels
    // gives 85, and 84 to 86 pass.
    QVERIFY2(std::abs(after.width() - qRound(before.width() * 0.85)) <= 1, qPrintable(QString::number(after.width())));
    QVERIFY(std::abs(after.center().y() - before.center().y()) <= 1);
}

void TestKitElements::emptyStateWrapsWithinItsWidth()
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* empty = new EmptyState(QStringLiteral("tray"), QStringLiteral("No dictations yet"), kLongMessage);
    layout->addWidget(empty);
    // The window's height for its width lets the wrapped message show all its lines.
    window.resize(900, window.heightForWidth(900));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(empty->width(), 900);  // the card spans the width
    QCOMPARE(empty->highlighted(), false);
    QCOMPARE(empty->padding(), 16);
    Label* message = empty->messageLabel();
    QCOMPARE(message->accessibleName(), kLongMessage);
    QCOMPARE(empty->titleLabel()->accessibleName(), QStringLiteral("No dictations yet"));
    // A 900-wide card would let the message run much wider, so the limit of 380 comes from the
    // message's own cap. Staying above 300 shows it does not shrink to a narrow column.
    QVERIFY(message->width() <= 380);
    QVERIFY2(message->width() > 300, "a long message uses the width it may take");
    const QRect inCard(message->mapTo(empty, QPoint()), message->size());
    // Centred within the card to one pixel, whatever the rounding of an odd remainder.
    QVERIFY(std::abs(inCard.center().x() - empty->rect().center().x()) <= 1);
    QVERIFY(message->height() >= message->heightForWidth(message->width()));  // every line shows
    QVERIFY(message->alignment() & Qt::AlignHCenter);
}

void TestKitElements::pageCentresItsColumn_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("blockWidth");
    // The column is capped at 920 and centred. At 1300 its left edge is (1300 − 920) / 2 = 190; at
    // 700 it takes the full width at 0.
    QTest::newRow("wider than 920") << 1300 << 920;
    QTest::newRow("narrower than 920") << 700 << 700;
}

void TestKitElements::pageCentresItsColumn()
{
    QFETCH(int, windowWidth);
    QFETCH(int, blockWidth);
    Page page(QStringLiteral("History"), QStringLiteral("Everything you dictated."));
    auto* trailing = new QLabel(QStringLiteral("Export"));
    page.setTrailing(trailing);
    auto* card = new Card;
    card->setMinimumHeight(60);
    page.addContent(card);
    page.resize(windowWidth, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QWidget* block = page.block();
    // Mapped into the viewport's coordinates, where the column's placement and centring are
    // measured.
    const QRect blockRect(block->mapTo(page.viewport(), QPoint()), block->size());
    QCOMPARE(blockRect.width(), blockWidth);
    QCOMPARE(blockRect.left(), (windowWidth - blockWidth) / 2);
    // The content sits inside the 28-pixel padding, 20 below the header.
    const QRect cardRect(card->mapTo(block, QPoint()), card->size());
    QCOMPARE(cardRect.left(), 28);
    // 28 pixels of padding on both sides: at 920 the card is 920 − 56 = 864 wide.
    QCOMPARE(cardRect.width(), blockWidth - 56);
    const QRect titleRect(page.titleLabel()->mapTo(block, QPoint()), page.titleLabel()->size());
    QCOMPARE(titleRect.topLeft(), QPoint(28, 28));
    QCOMPARE(page.titleLabel()->font().pixelSize(), 26);
    QCOMPARE(page.titleLabel()->font().weight(), QFont::Bold);
    QCOMPARE(page.subtitleLabel()->textColor(), Theme::secondary());
    const QRect trailingRect(trailing->mapTo(block, QPoint()), trailing->size());
    // QRect::right() is left + width − 1, so this places the trailing widget's last column exactly
    // at the 28-pixel right padding.
    QCOMPARE(trailingRect.right(), blockWidth - 28 - 1);
    // The trailing widget stays within the header: no higher than the padding and no lower than
    // the title.
    QVERIFY(trailingRect.top() >= 28 && trailingRect.bottom() <= titleRect.bottom());

    // The background's glow sits in the top-left corner of the whole page, not of the column.
    const QImage background = page.viewport()->grab().toImage();
    const QColor window = QApplication::palette().color(QPalette::Window);
    // The far corner shows the plain window colour. The top-left differs by more than one step,
    // which is where the glow is drawn.
    COMPARE_COLOR(background.pixelColor(background.width() - 1, background.height() - 1), window);
    QVERIFY(!near(background.pixelColor(0, 0), window, 1));
}

// Building a page shows nothing by itself: no part of it flashes up as a window of its own.
void TestKitElements::pageOpensNoWindowWhileBuilt_data()
{
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("with a subtitle") << QStringLiteral("Everything you dictated.");
    QTest::newRow("without one") << QString();
}

void TestKitElements::pageOpensNoWindowWhileBuilt()
{
    QFETCH(QString, subtitle);
    // Installed on the application, the filter sees the Show event of every object and records the
    // class of each top-level widget shown.
    struct WindowsShown : QObject {
        QStringList shown;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::Show && widget && widget->isWindow())
                shown.append(QString::fromLatin1(watched->metaObject()->className()));
            // Returning false passes every event on unchanged, so the filter only observes.
            return false;
        }
    } windows;
    qApp->installEventFilter(&windows);
    // The guard removes the filter on every exit, including an early return from a failing
    // QCOMPARE. It is declared after `windows`, so it runs before `windows` is destroyed.
    const auto removeFilter = qScopeGuard([&windows] { qApp->removeEventFilter(&windows); });
    Page page(QStringLiteral("Home"), subtitle);
    QCOMPARE(windows.shown, QStringList());
    // isVisibleTo(&page) tells whether the subtitle will show with the page before the page is
    // shown. It is hidden when the subtitle is empty.
    QCOMPARE(page.subtitleLabel()->isVisibleTo(&page), !subtitle.isEmpty());
    page.show();
    // Showing the page opens exactly one window, and its class is Page.
    QCOMPARE(windows.shown, QStringList{QStringLiteral("Page")});
    QCOMPARE(page.subtitleLabel()->isVisible(), !subtitle.isEmpty());
}

void TestKitElements::pageGrowsForWrappedText()
{
    Page page(QStringLiteral("Files"));
    QVERIFY(!page.subtitleLabel()->isVisibleTo(&page));
    Label* text = nullptr;
    // Eight wrapped copies of the long message exceed the 400-pixel height at width 500. `text`
    // ends as the last, lowest one.
    for (int i = 0; i < 8; ++i) {
        text = new Label(kLongMessage);
        text->setWordWrap(true);
        page.addContent(text);
    }
    page.resize(500, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The scroll area sizes the page once the layouts have settled.
    QTRY_VERIFY(text->height() >= text->heightForWidth(text->width()));
    QVERIFY2(page.verticalScrollBar()->maximum() > 0, "long content scrolls");
    const QRect textRect(text->mapTo(page.widget(), QPoint()), text->size());
    // The last label's bottom lies inside the scrolled widget, so the content widget grew to hold
    // every wrapped line.
    QVERIFY(textRect.bottom() < page.widget()->height());
}

namespace {
// The lowest row of `widget` (in `to`'s coordinates) where text of `ink` is
// drawn: the baseline of text without descenders.
int inkBottom(QWidget* widget, QWidget* to, const QColor& ink)
{
    // Scans from the bottom row up and stops at the first row with any pixel within 60 per channel
    // of the ink, which allows for antialiasing. It returns −1 when no such pixel exists.
    const QImage image = widget->grab().toImage();
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (near(image.pixelColor(x, y), ink, 60)) return widget->mapTo(to, QPoint(0, y)).y();
    return -1;
}
}  // namespace

void TestKitElements::pageTrailingStandsOnTheTitleBaseline_data()
{
    QTest::addColumn<bool>("button");
    QTest::newRow("push button") << true;
    QTest::newRow("label") << false;
}

void TestKitElements::pageTrailingStandsOnTheTitleBaseline()
{
    QFETCH(bool, button);
    Page page(QStringLiteral("Home"), QStringLiteral("Everything you dictated."));
    QWidget* trailing = nullptr;
    if (button) {
        auto* push = new QPushButton(QStringLiteral("Add new"));
        // Red for the trailing text and blue for the title keep the two inks apart, so each scan
        // finds only its own text.
        push->setStyleSheet(QStringLiteral("QPushButton { color: #ff0000; }"));
        trailing = push;
    } else {
        auto* label = new Label(QStringLiteral("Add new"));
        label->setColor(QColor(255, 0, 0));
        trailing = label;
    }
    page.setTrailing(trailing);
    page.titleLabel()->setColor(QColor(0, 0, 255));
    page.resize(800, 400);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const int title = inkBottom(page.titleLabel(), page.block(), QColor(0, 0, 255));
    const int own = inkBottom(trailing, page.block(), QColor(255, 0, 0));
    // Both scans must have found their ink; −1 would mean the colour never appeared.
    QVERIFY(title > 0 && own > 0);
    // The two texts' lowest ink rows, their baselines since neither has descenders, may differ by
    // at most one pixel.
    QVERIFY2(qAbs(title - own) <= 1, qPrintable(QStringLiteral("title %1, trailing %2").arg(title).arg(own)));
}

// Tab goes from the control before the page to the first control in it, and on from there: the
// page itself is no stop (it would take one and show nothing).
void TestKitElements::pageTakesNoTabStop()
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* before = new QLineEdit;
    auto* page = new Page(QStringLiteral("Title"));
    auto* inside = new QLineEdit;
    page->addContent(inside);
    row->addWidget(before);
    row->addWidget(page);
    window.resize(600, 400);
    window.show();
    // An active window is needed for keyboard focus and the simulated Tab presses to be delivered.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), inside);
    QTest::keyClick(inside, Qt::Key_Tab);
    // Tab from the last control wraps back to `before`, so the page took no focus stop along the
    // way.
    QCOMPARE(QApplication::focusWidget(), before);
}

void TestKitElements::switchShowsItsFocus_data()
{
    QTest::addColumn<bool>("on");
    QTest::newRow("off") << false;
    QTest::newRow("on (an accent track)") << true;
}

// The focus ring shows clearly in both states, most of the way round the switch.
void TestKitElements::switchShowsItsFocus()
{
    QFETCH(bool, on);
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* other = new QPushButton(QStringLiteral("Other"));
    auto* toggle = new Switch;
    toggle->setChecked(on);
    row->addWidget(other);
    row->addWidget(toggle);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const int changed = pixelsTheFocusChanges(toggle, other);
    // The threshold kWidth + kHeight equals half the perimeter of a switch of that width and
    // height.
    QVERIFY2(changed >= Switch::kWidth + Switch::kHeight, qPrintable(QString::number(changed)));
}


void TestKitElements::checkBoxStaysVisibleOnACard_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark palette: the box is outlined") << true;
    QTest::newRow("light palette: the style's own box") << false;
}

// An empty check box on a card, in a palette like Adwaita-dark's, where the
// platform style alone draws its box at about 1.05:1 against the card.
void TestKitElements::checkBoxStaysVisibleOnACard()
{
    QFETCH(bool, dark);
    const QPalette saved = QApplication::palette();
    // The guard puts the original palette back on every exit, so the dark palette cannot leak into
    // the next row or test.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(saved); });
    if (dark) {
        QPalette palette = saved;
        // Dark greys for window, base and button, with a light grey for every text role.
        palette.setColor(QPalette::Window, QColor(0x24, 0x24, 0x24));
        palette.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
        palette.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, QColor(0xee, 0xee, 0xee));
        QApplication::setPalette(palette);
    }
    struct Drawn {
        QImage image;
        QRect box;
    };
    // Each call builds a fresh check box and card. The card owns the box through its layout, and
    // both are deleted when the unique_ptr goes out of scope at the end of the call, after the
    // image and rectangle are taken.
    const auto drawOnACard = [](bool readable) {
        auto* box = new QCheckBox(QStringLiteral("Open Tovrin at login"));
        if (readable) ReadableCheckBox::apply(box);
        std::unique_ptr<Card> card(Kit::card(box, true, 16));
        card->resize(card->sizeHint());
        // The widgets are never shown, so the layout is activated by hand to place the box before
        // it is rendered and mapped.
        if (card->layout()) card->layout()->activate();
        QImage image(card->size(), QImage::Format_ARGB32_Premultiplied);
        // Filled with the opaque window colour, unlike paintOf, because contrast() is defined for
        // opaque colours.
        image.fill(QApplication::palette().color(QPalette::Window));
        card->render(&image, {}, {}, QWidget::DrawChildren);
        QStyleOptionButton option;
        option.initFrom(box);
        // The style's indicator rectangle is in the box's coordinates. It is translated into the
        // card's coordinates to match the image.
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        return Drawn{image, indicator.translated(box->mapTo(card.get(), QPoint()))};
    };
    const Drawn drawn = drawOnACard(true);
    if (!dark) {
        // In the light palette, applying ReadableCheckBox must leave the picture identical to the
        // style's own, pixel for pixel.
        QCOMPARE(drawn.image, drawOnACard(false).image);
        return;
    }
    // The card's surface two pixels left of the indicator, at its vertical middle, is the
    // reference colour.
    const QColor card = drawn.image.pixelColor(drawn.box.left() - 2, drawn.box.center().y());
    // Starts at 1, the ratio of identical colours, so a box with no visible pixels fails the check
    // below.
    double strongest = 1;
    for (int y = drawn.box.top(); y <= drawn.box.bottom(); ++y)
        for (int x = drawn.box.left(); x <= drawn.box.right(); ++x)
            strongest = std::max(strongest, contrast(drawn.image.pixelColor(x, y), card));
    // At least 3:1 somewhere inside the indicator, so the empty box still stands out from the
    // card.
    QVERIFY2(strongest >= 3.0, qPrintable(QStringLiteral("the box's strongest contrast is %1:1").arg(strongest, 0, 'f', 2)));
}

QTEST_MAIN(TestKitElements)
#include "tst_kitelements.moc"
