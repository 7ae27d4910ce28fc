// Breaking a row's text into lines from a table of character widths.
#include "ui/history/TextWrap.h"

#include <QApplication>
#include <QtTest>

namespace {

// Cuts each line out of the source by its start and length, so the comparison sees exactly what
// the wrapper kept, with hanging spaces and line breaks left out whenever a line's length leaves
// them out.
QStringList texts(QStringView text, const WrappedText& wrapped)
{
    QStringList lines;
    for (const TextLine& line : wrapped.lines) lines.append(text.mid(line.start, line.length).toString());
    return lines;
}

// Adds up per-character widths from the table; each surrogate half counts as zero, so characters
// beyond 16 bits add nothing to a line's measured width.
qreal advance(QStringView text, const CharacterWidths& widths)
{
    qreal sum = 0;
    for (QChar c : text) sum += c.isSurrogate() ? 0 : widths.advance(c.unicode());
    return sum;
}

}  // namespace

class TestTextWrap : public QObject {
    Q_OBJECT
private slots:
    void wrap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("widthInChars");  // of the letter "n"
        QTest::addColumn<int>("maximumLines");
        QTest::addColumn<QStringList>("lines");  // empty: only the general checks
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << "one two" << 40 << 100 << QStringList{"one two"} << false;
        // At 10 letters wide, "aaaa bbbb" is 9 and fits; the four spaces after it hang off the end
        // instead of opening the second line, which is just "cccc".
        QTest::newRow("breaks after spaces, which hang") << "aaaa bbbb    cccc" << 10 << 100
                                                          << QStringList{"aaaa bbbb", "cccc"} << false;
        QTest::newRow("its own line breaks and an empty line") << "First\n\nThird" << 40 << 100
                                                                << QStringList{"First", "", "Third"} << false;
        // A trailing line break still opens one more, empty line, so "a" followed by a break gives
        // two lines.
        QTest::newRow("ends with a line break") << "a\n" << 40 << 100 << QStringList{"a", ""} << false;
        QTest::newRow("empty") << "" << 40 << 100 << QStringList{""} << false;
        QTest::newRow("a word longer than the line") << QString(95, QLatin1Char('n')) << 10 << 100 << QStringList{}
                                                     << false;
        QTest::newRow("marks stay with their letters") << QStringLiteral("e\u0301").repeated(60) << 7 << 100
                                                       << QStringList{} << false;
        QTest::newRow("characters beyond 16 bits stay whole") << QStringLiteral("😀").repeated(60) << 7 << 100
                                                              << QStringList{} << false;
        // Ten short lines against a limit of three: only three come back and cut is set, which
        // also skips the end-of-text check in wrap().
        QTest::newRow("the line limit cuts") << QStringLiteral("line\n").repeated(10) << 40 << 3
                                             << QStringList{"line", "line", "line"} << true;
        QTest::newRow("exactly the limit is not cut") << "a\nb\nc" << 40 << 3 << QStringList{"a", "b", "c"} << false;
    }
    void wrap()
    {
        QFETCH(QString, text);
        QFETCH(int, widthInChars);
        QFETCH(int, maximumLines);
        QFETCH(QStringList, lines);
        QFETCH(bool, cut);
        QFont font;
        font.setPixelSize(13);
        const CharacterWidths widths(font);
        // The width is counted in advances of "n", so 40 means the width of forty n's at this
        // font, whatever its pixel metrics.
        const qreal width = widthInChars * widths.advance(U'n');
        const WrappedText wrapped = TextWrap::wrap(text, width, widths, maximumLines);
        const QStringList shown = texts(text, wrapped);
        if (!lines.isEmpty()) QCOMPARE(shown, lines);
        QCOMPARE(wrapped.cut, cut);
        qsizetype end = 0;
        for (int i = 0; i < wrapped.lines.size(); ++i) {
            const TextLine& line = wrapped.lines[i];
            // In order, nothing skipped but spaces and line breaks, none wider than the width
            // unless it is one character that alone is wider.
            QVERIFY(line.start >= end);
            // trimmed() drops spaces and line breaks alike, so any other character left between
            // two lines means the wrapper lost text.
            QVERIFY(QStringView(text).mid(end, line.start - end).trimmed().isEmpty());
            // The 0.01 absorbs rounding in the summed qreal widths.
            QVERIFY2(advance(shown[i], widths) <= width + 0.01 || shown[i].size() <= 2, qPrintable(shown[i]));
            // Empty lines are skipped, since one may start at the very end of the text, as in the
            // empty and trailing-break rows, where indexing would be out of range.
            if (line.length > 0) {
                QVERIFY(!text[line.start].isLowSurrogate());
                QVERIFY(!text[line.start].isMark());
            }
            end = line.start + line.length;
        }
        // An uncut result must reach the text's last character.
        if (!cut) QCOMPARE(end, text.size());
    }
};

QTEST_MAIN(TestTextWrap)
#include "tst_textwrap.moc"
