/*
 * Qt Test suite for FilesView, the pane that transcribes one dropped or chosen audio file at a
 * time. Each test builds a UiRig whose controller holds fakes: decoder.files maps paths to decoded
 * samples, speech.hold parks requests in pending until releaseAll, speech.answer sets what
 * transcription returns, and library.history collects finished entries. Tests drive the view
 * through drop, which sends synthetic drag events, or through run, then check working(), result(),
 * error(), alert() and the labels on show. Decoding and transcription finish asynchronously, so
 * outcomes are awaited with QTRY macros.
 */
#include "app/Preferences.h"
#include "services/speech/SpeechEngine.h"
#include "support/ProgressBarFill.h"
#include "support/UiRig.h"
#include "ui/files/DropZone.h"
#include "ui/files/FilesView.h"
#include "ui/kit/Card.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Label.h"
#include "ui/kit/Theme.h"
#include "ui/kit/FittedLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

bool shows(QWidget* widget)
{
    // Asks whether the widget would be visible once its window is, so a hidden parent state counts
    // as hidden; null counts as hidden too.
    return widget && widget->isVisibleTo(widget->window());
}

// The texts the view shows right now.
QStringList shownTexts(QWidget* view)
{
    QStringList texts;
    // Hidden labels are skipped, so texts of states not on show never match.
    for (Label* label : view->findChildren<Label*>())
        if (shows(label)) texts.append(label->text());
    return texts;
}

void drop(DropZone* zone, const QStringList& paths)
{
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    QMimeData data;
    data.setUrls(urls);
    // The enter event comes first as in a real drag; the zone must mark itself targeted on enter
    // and clear that mark on the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &enter);
    QVERIFY(zone->targeted());
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(zone, &dropped);
    QVERIFY(dropped.isAccepted());
    QVERIFY(!zone->targeted());
}

Samples seconds(double length)
{
    // Silence at 16000 samples per second: seconds(75) gives 1,200,000 samples, which the result
    // caption reports as 1m 15s.
    return Samples(size_t(length * 16000), 0.0f);
}

}  // namespace

class TestFilesView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Kit::initResources(); }

    // Of several dropped files only the first is transcribed; a drop while it
    // runs is ignored, nothing queued; then the result card shows it.
    void oneFileAtATime()
    {
        UiRig rig;
        // Holding the transcription keeps the first file running while the second drop arrives.
        rig.controller.speech.hold = true;
        for (const char* name : {"/audio/one.m4a", "/audio/two.mp3", "/audio/three.wav", "/audio/late.wav"})
            rig.controller.decoder.files[QString::fromUtf8(name)] = Result<Samples>::success(seconds(75));
        FilesView view(rig.env());
        view.show();

        drop(view.dropZone(), {"/audio/one.m4a", "/audio/two.mp3", "/audio/three.wav"});
        QCOMPARE(view.working(), QStringLiteral("one.m4a"));
        QVERIFY(shownTexts(&view).contains(QStringLiteral("Transcribing one.m4a")));
        QVERIFY(!shows(view.dropZone()->chooseButton()));
        // The request reaches speech only after decoding, hence the wait.
        QTRY_COMPARE(rig.controller.speech.pending.size(), 1);

        drop(view.dropZone(), {"/audio/late.wav"});
        QCOMPARE(view.working(), QStringLiteral("one.m4a"));
        // The late file was not even decoded.
        QCOMPARE(rig.controller.decoder.decoded, QStringList{QStringLiteral("/audio/one.m4a")});

        rig.controller.speech.answer = Result<QString>::success(QStringLiteral("Hello there world."));
        rig.controller.speech.releaseAll();
        QTRY_VERIFY(!view.working());
        QVERIFY(shows(view.dropZone()->chooseButton()));
        QVERIFY(view.result());
        QCOMPARE(rig.controller.library.history.size(), 1);
        QCOMPARE(rig.controller.decoder.decoded, QStringList{QStringLiteral("/audio/one.m4a")});
        const QStringList texts = shownTexts(&view);
        // Three words from the answer, and 75 s of samples shown as 1m 15s.
        QVERIFY(texts.contains(QStringLiteral("3 words · 1m 15s · Parakeet v3")));
        QVERIFY(texts.contains(QStringLiteral("Hello there world.")));
        QCOMPARE(view.resultTitle()->accessibleName(), QStringLiteral("one.m4a"));
        // The title is drawn in capitals while its accessible name keeps the file name as it is.
        QCOMPARE(view.resultTitle()->text(), QStringLiteral("ONE.M4A"));

        view.copy();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Hello there world."));
    }

    // A failure shows its description as the red line and gives the drop zone
    // back; after an earlier success the old result stays below it, and the
    // next start clears the line.
    void failures()
    {
        UiRig rig;
        rig.controller.decoder.files[QStringLiteral("/audio/good.wav")] = Result<Samples>::success(seconds(2));
        FilesView view(rig.env());
        view.show();

        // This path is not in decoder.files, so decoding fails.
        view.run(QStringLiteral("/audio/notes.txt"));
        QTRY_VERIFY(!view.working());
        QCOMPARE(view.error(), QStringLiteral("Couldn't read this file."));
        QVERIFY(shownTexts(&view).contains(QStringLiteral("Couldn't read this file.")));
        // No card yet, since nothing has succeeded so far.
        QVERIFY(!shows(view.findChild<Card*>()));
        QVERIFY(shows(view.dropZone()->chooseButton()));
        QVERIFY(rig.controller.library.history.isEmpty());

        view.run(QStringLiteral("/audio/good.wav"));
        QTRY_VERIFY(view.result());
        // A successful start clears the earlier error.
        QCOMPARE(view.error(), std::nullopt);
        QVERIFY(!shownTexts(&view).contains(QStringLiteral("Couldn't read this file.")));

        // Decoding now succeeds but transcription fails.
        rig.controller.speech.answer = Result<QString>::failure(QStringLiteral("The speech model isn't loaded."));
        view.run(QStringLiteral("/audio/good.wav"));
        QTRY_VERIFY(!view.working());
        QCOMPARE(view.error(), QStringLiteral("The speech model isn't loaded."));
        QVERIFY(shows(view.findChild<Card*>()));  // the earlier result stays
        // The failed run adds no history entry.
        QCOMPARE(rig.controller.library.history.size(), 1);
    }

    // The grey notice shows while the selected model is not installed.
    void missingModelNotice()
    {
        UiRig rig;
        // The rig has not installed this model; rig.install below makes the notice go without a
        // new view.
        rig.prefs->setModelID(QStringLiteral("whisper-tiny"));
        FilesView view(rig.env());
        view.show();
        const QString notice = QStringLiteral("Download a speech model in Models first.");
        QVERIFY(shownTexts(&view).contains(notice));
        rig.install(QStringLiteral("whisper-tiny"));
        QVERIFY(!shownTexts(&view).contains(notice));
        QVERIFY(shows(view.dropZone()->chooseButton()));
    }

    // A file name is shown as it is, never as markup.
    void markupInAFileNameIsShownLiterally()
    {
        UiRig rig;
        rig.controller.speech.hold = true;
        // Tags, an entity and an image tag in one name would all render differently as rich text.
        const QString path = QStringLiteral("/audio/<b>loud<b> &amp; <img src=x>.wav");
        rig.controller.decoder.files[path] = Result<Samples>::success(seconds(2));
        FilesView view(rig.env());
        view.resize(700, 600);
        view.show();
        view.run(path);
        Label* working = nullptr;
        for (Label* label : view.findChildren<Label*>())
            if (label->text().startsWith(QLatin1String("Transcribing"))) working = label;
        QVERIFY(working);
        QCOMPARE(working->text(), QStringLiteral("Transcribing <b>loud<b> &amp; <img src=x>.wav"));
        QCOMPARE(working->textFormat(), Qt::PlainText);
        QTRY_COMPARE(rig.controller.speech.pending.size(), 1);
        rig.controller.speech.releaseAll();
        QTRY_VERIFY(view.result());
        FittedLabel* title = view.resultTitle();
        QCOMPARE(title->accessibleName(), QStringLiteral("<b>loud<b> &amp; <img src=x>.wav"));
        QCOMPARE(title->textFormat(), Qt::PlainText);
    }

    // Closing the pane while a file runs: no crash, and the entry still
    // reaches the history.
    void closingThePaneDuringATranscription()
    {
        UiRig rig;
        rig.controller.speech.hold = true;
        rig.controller.decoder.files[QStringLiteral("/audio/long.wav")] = Result<Samples>::success(seconds(3));
        // On the heap so it can be deleted while its request is still held.
        auto* view = new FilesView(rig.env());
        view->show();
        view->run(QStringLiteral("/audio/long.wav"));
        QTRY_COMPARE(rig.controller.speech.pending.size(), 1);
        delete view;
        // The answer comes after the view is gone.
        rig.controller.speech.releaseAll();
        QTRY_COMPARE(rig.controller.library.history.size(), 1);
        // The history entry takes the file name as its app name.
        QCOMPARE(rig.controller.library.history.first().appName, QStringLiteral("long.wav"));

        // A new pane starts idle and takes a file at once.
        rig.controller.speech.hold = false;
        FilesView fresh(rig.env());
        QVERIFY(!fresh.working());
        QVERIFY(!fresh.result());
    }

    void suggestedFileName_data()
    {
        // The data table cannot hold an optional, so "-" stands for nullopt.
        QTest::addColumn<QString>("appName");  // "-" for none
        QTest::addColumn<QString>("suggested");
        // Only the part after the last dot is replaced.
        QTest::newRow("two dots") << "Meeting.2024-05-01.m4a" << "Meeting.2024-05-01.txt";
        QTest::newRow("one extension") << "memo.mp3" << "memo.txt";
        QTest::newRow("no extension") << "memo" << "memo.txt";
        // A name that only starts with a dot counts as having no extension, so ".txt" is appended.
        QTest::newRow("hidden file") << ".memo" << ".memo.txt";
        QTest::newRow("no name") << "-" << "Transcript.txt";
    }

    void suggestedFileName()
    {
        QFETCH(QString, appName);
        QFETCH(QString, suggested);
        const std::optional<QString> name = appName == QLatin1String("-") ? std::nullopt : std::optional(appName);
        QCOMPARE(FilesView::suggestedFileName(name), suggested);
    }

    // The saved file holds exactly the transcript in UTF-8, without a byte
    // order mark; a failed save is shown in an alert and changes nothing else.
    void saving()
    {
        UiRig rig;
        // Non-ASCII letters, a dash, a check mark and a newline: any re-encoding or added mark
        // would change the bytes.
        const QString text = QStringLiteral("Grüße aus Köln — naïve café ✓\nZweite Zeile");
        rig.controller.speech.answer = Result<QString>::success(text);
        rig.controller.decoder.files[QStringLiteral("/audio/köln.m4a")] = Result<Samples>::success(seconds(2));
        FilesView view(rig.env());
        view.show();
        view.run(QStringLiteral("/audio/köln.m4a"));
        QTRY_VERIFY(view.result());
        const QString saved = view.result()->text;

        const QString target = rig.folder.filePath(QStringLiteral("köln.txt"));
        QVERIFY(view.saveTo(target));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte equality with the UTF-8 encoding leaves no room for a byte order mark.
        QCOMPARE(file.readAll(), saved.toUtf8());
        QVERIFY(!view.alert());

        // The folder does not exist, so the save fails.
        QVERIFY(!view.saveTo(rig.folder.filePath(QStringLiteral("missing/folder/x.txt"))));
        QVERIFY(view.alert());
        // The alert may become visible only after the event loop runs.
        QTRY_VERIFY(view.alert()->isVisible());
        QVERIFY(view.alert()->text().startsWith(QStringLiteral("Couldn't save the transcript.")));
        QCOMPARE(view.alert()->textFormat(), Qt::PlainText);
        QVERIFY(view.result());
        QCOMPARE(rig.controller.library.history.size(), 1);
    }

    // The chooser offers the audio and video files the decoder reads: not
    // documents, and not playlists, which it refuses.
    void chooserFilter()
    {
        const QStringList patterns = FilesView::audioVideoPatterns();
        for (const char* pattern : {"*.mp3", "*.m4a", "*.wav", "*.aiff", "*.flac", "*.mp4", "*.mov", "*.ogg", "*.opus",
                                    "*.webm", "*.mkv"})
            QVERIFY2(patterns.contains(QString::fromUtf8(pattern)), pattern);
        for (const char* pattern : {"*.txt", "*.pdf", "*.png", "*.m3u", "*.m3u8", "*.pls", "*.asx", "*.xspf", "*.sdp"})
            QVERIFY2(!patterns.contains(QString::fromUtf8(pattern)), pattern);
    }

    // The transcription's bar is filled with the accent, like everything the window tints.
    void progressBarIsTheAccent()
    {
        DropZone zone;
        // fillOf and nearAccent come from the support helpers; the colour's name is printed when
        // it fails.
        const QColor fill = fillOf(zone.progressBar());
        QVERIFY2(nearAccent(fill), qPrintable(fill.name()));
    }

    // A long file name shows whole at both ends, cut in the middle, on one line.
    void longFileNameIsElidedInTheMiddle()
    {
        UiRig rig;
        rig.controller.speech.hold = true;
        // Far wider than the 560 px view, so it must be cut.
        const QString name = QStringLiteral("interview with the head of the regional water board about the new "
                                            "reservoir, second part, 2026-03-14.m4a");
        const QString path = QStringLiteral("/audio/") + name;
        rig.controller.decoder.files[path] = Result<Samples>::success(seconds(2));
        FilesView view(rig.env());
        view.resize(560, 600);
        view.show();
        view.run(path);
        Label* working = nullptr;
        for (Label* label : view.findChildren<Label*>())
            if (label->text().startsWith(QLatin1String("Transcribing "))) working = label;
        QVERIFY(working);
        QTRY_VERIFY(working->isVisible());
        const QString shown = working->text();
        // U+2026 is the ellipsis that marks the cut.
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.startsWith(QStringLiteral("Transcribing interview")));
        QVERIFY(shown.endsWith(QStringLiteral(".m4a")));
        // The elided text must fit the label's own width.
        QVERIFY2(working->fontMetrics().horizontalAdvance(shown) <= working->width(),
                 qPrintable(QStringLiteral("%1 wide in %2").arg(working->fontMetrics().horizontalAdvance(shown)).arg(working->width())));
        // One line high: the name must not wrap.
        QCOMPARE(working->height(), working->fontMetrics().height());
        const QRect inView(working->mapTo(&view, QPoint()), working->size());
        QVERIFY(inView.left() >= 0 && inView.right() < view.width());
        // The accessible name keeps the whole file name.
        QCOMPARE(working->accessibleName(), QStringLiteral("Transcribing ") + name);
        // Lets the held request finish before the rig is destroyed.
        rig.controller.speech.releaseAll();
    }
};

QTEST_MAIN(TestFilesView)
#include "tst_filesview.moc"
