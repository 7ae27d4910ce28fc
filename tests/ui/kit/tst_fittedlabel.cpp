// Text of any length fits its width: wrapping anywhere, a line limit with "…",
// the whole text in the tooltip and accessible description while cut, and a
// height that holds every shown line with its descenders (offscreen).
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QTest>

#include "ui/kit/FittedLabel.h"
#include "ui/kit/Kit.h"

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kEllipsis = QStringLiteral("…");
const QString kLongWord = QString(600, u'x');
const QString kLongSentence = u"Hold the dictation key and speak, and what you say appears where you type. "_s.repeated(6);

// The lines a selectable label holds for the user to select, without the
// blanks that end a wrapped line (they keep copied words apart, unseen).
QStringList selectableLines(const FittedLabel& label)
{
    QStringList lines = label.QLabel::text().split(u'\n');
    for (QString& line : lines)
        while (line.endsWith(u' ')) line.chop(1);
    return lines;
}
}  // namespace

class TestFittedLabel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Kit::initResources(); }

    void linesFitTheWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maximumLines");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");  // expected lines; empty: only checked against the width
        QTest::addColumn<bool>("cut");

        QTest::newRow("fits on one line") << u"Slack"_s << 0 << 300 << QStringList{u"Slack"_s} << false;
        QTest::newRow("long word breaks anywhere") << kLongWord << 0 << 200 << QStringList{} << false;
        QTest::newRow("long word clamped to 3 lines") << kLongWord << 3 << 200 << QStringList{} << true;
        QTest::newRow("blank lines kept") << u"one\n\nthree"_s << 0 << 300
                                          << QStringList{u"one"_s, u""_s, u"three"_s} << false;
        QTest::newRow("cut after a whole third line") << u"one\ntwo\nthree\nfour"_s << 3 << 300
                                                      << QStringList{u"one"_s, u"two"_s, u"three…"_s} << true;
        QTest::newRow("exactly the limit") << u"one\ntwo\nthree"_s << 3 << 300
                                           << QStringList{u"one"_s, u"two"_s, u"three"_s} << false;
        QTest::newRow("one line elided") << u"Words per minute"_s << 1 << 60 << QStringList{} << true;
        QTest::newRow("trailing break is not a line") << u"one\ntwo\nthree\n"_s << 3 << 300
                                                      << QStringList{u"one"_s, u"two"_s, u"three"_s} << false;
        QTest::newRow("sentence clamped to 3 lines") << kLongSentence << 3 << 300 << QStringList{} << true;
        QTest::newRow("many lines, only the first laid out") << u"word\n"_s.repeated(10000) << 2 << 300
                                                             << QStringList{u"word"_s, u"word…"_s} << true;
        QTest::newRow("carriage returns are breaks") << u"a\r\nb\rc"_s << 0 << 300
                                                     << QStringList{u"a"_s, u"b"_s, u"c"_s} << false;
    }
    void linesFitTheWidth()
    {
        QFETCH(QString, text);
        QFETCH(int, maximumLines);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        QFETCH(bool, cut);

        FittedLabel label(text);
        label.setMaximumLines(maximumLines);
        label.resize(width, label.heightForWidth(width));
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QCOMPARE(label.width(), width);
        const QStringList shown = label.shownLines(width);
        if (!lines.isEmpty()) QCOMPARE(shown, lines);
        if (maximumLines > 0) QVERIFY(shown.size() <= maximumLines);
        const QFontMetricsF metrics(label.font());
        for (const QString& line : shown)
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));

        QCOMPARE(label.isCut(), cut);
        if (cut) {
            QVERIFY(shown.last().endsWith(kEllipsis));
            QVERIFY(label.toolTip().contains(text.left(40)));
            QCOMPARE(label.accessibleDescription(), text);
        } else {
            QVERIFY(label.toolTip().isEmpty());
            QVERIFY(label.accessibleDescription().isEmpty());
            // Nothing is lost when nothing is cut.
            QCOMPARE(shown.join(QString()).remove(u'\n').remove(u'\r'), QString(text).remove(u'\n').remove(u'\r'));
        }
        QCOMPARE(label.accessibleName(), text);
        // Every shown line, descenders included, lies inside the height asked for.
        QVERIFY(label.heightForWidth(width) >= (shown.size() - 1) * metrics.lineSpacing() + metrics.height());
    }

    // Selectable, the label holds (and lets the user select) exactly the shown lines, at every width,
    // with the words of wrapped lines still apart; no tooltip covers them.
    void selectableHoldsTheShownLines()
    {
        FittedLabel label(kLongSentence);
        label.setMaximumLines(2);
        label.setSelectable(true);
        QVERIFY(label.textInteractionFlags() & Qt::TextSelectableByMouse);
        for (const int width : {200, 400}) {
            label.resize(width, label.heightForWidth(width));
            label.show();
            QVERIFY(QTest::qWaitForWindowExposed(&label));
            QTRY_COMPARE(selectableLines(label), label.shownLines(width));
            const QString held = label.QLabel::text();
            QVERIFY(held.endsWith(kEllipsis));
            QVERIFY(kLongSentence.startsWith(QString(held).remove(u'\n').chopped(1)));
            QVERIFY(label.isCut());
            QVERIFY(label.toolTip().isEmpty());
            // QLabel lays the lines out itself: the height holds them to the last pixel.
            QCOMPARE(label.heightForWidth(width), label.QLabel::heightForWidth(width));
        }
        QCOMPARE(label.text(), kLongSentence);
        QCOMPARE(label.accessibleName(), kLongSentence);
        label.setText(u"Short"_s);
        QCOMPARE(label.QLabel::text(), u"Short"_s);
        QCOMPARE(label.accessibleName(), u"Short"_s);
    }

    void growingWiderUncutsTheText()
    {
        FittedLabel label(u"Words per minute"_s);
        label.setMaximumLines(1);
        label.resize(40, label.heightForWidth(40));
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QVERIFY(label.isCut());
        label.resize(400, label.heightForWidth(400));
        QTRY_VERIFY(!label.isCut());
        QVERIFY(label.toolTip().isEmpty());
    }

    void tooltipIsPlainText()
    {
        FittedLabel label(u"<b>bold</b> & more "_s + kLongWord);
        label.setMaximumLines(1);
        label.resize(100, 20);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QVERIFY(label.isCut());
        QVERIFY(label.toolTip().contains(u"&lt;b&gt;bold&lt;/b&gt; &amp; more"_s));
    }

    // A long word beside a button in a narrow row leaves the button inside the row.
    void longTextNeverPushesItsNeighbourOut()
    {
        QWidget row;
        auto* layout = new QHBoxLayout(&row);
        auto* label = new FittedLabel(kLongWord);
        auto* button = new QWidget;
        button->setFixedSize(40, 20);
        layout->addWidget(label, 1);
        layout->addWidget(button);
        QVERIFY(row.minimumSizeHint().width() < 200);
        row.resize(300, 400);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QVERIFY(row.rect().contains(button->geometry()));
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
    }
};

QTEST_MAIN(TestFittedLabel)
#include "tst_fittedlabel.moc"
