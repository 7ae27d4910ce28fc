// The main window at its minimum size, 860 × 580, with long texts in place:
// a default mode named at length (and dictations made in it, from an app
// named at length) and a file named at length. Every control of the pane and
// the chart's right end lie inside the window (offscreen, on a screen with
// room for the window).
#include "app/Preferences.h"
#include "model/store/Library.h"
#include "support/UiRig.h"
#include "ui/files/FilesView.h"
#include "ui/home/WordsChart.h"
#include "ui/kit/FittedLabel.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/Sidebar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
QStringList rowTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->item(i)->text();
    return texts;
}
}  // namespace

class LongTextsTest : public QObject {
    Q_OBJECT
private slots:
    void longTextsKeepEveryControlInTheWindow_data();
    void longTextsKeepEveryControlInTheWindow();
};

// At the minimum size, with a default mode named at length (and dictations
// made in it, from an app named at length) and a file named at length, every
// control of the pane and the chart's right end lie inside the window.
void LongTextsTest::longTextsKeepEveryControlInTheWindow_data()
{
    QTest::addColumn<QString>("pane");
    QTest::addColumn<int>("modeLength");
    for (const char* pane : {"Home", "History", "Files", "Modes"})
        for (int length : {67, 200}) QTest::addRow("%s, mode of %d letters", pane, length) << QString::fromLatin1(pane) << length;
}

void LongTextsTest::longTextsKeepEveryControlInTheWindow()
{
    QFETCH(QString, pane);
    QFETCH(int, modeLength);
    UiRig rig;
    rig.prefs->setOnboarded(true);
    const QString mode = QStringLiteral("Quarterly board report for the investors and the supervisory council ")
                             .repeated(3).left(modeLength);
    rig.library->setCustomModes({Mode{QStringLiteral("board"), mode, QStringLiteral("sparkle"), {}, {}, true, false}});
    rig.prefs->setDefaultModeID(QStringLiteral("board"));
    QList<TranscriptEntry> history;
    for (int i = 0; i < 4; ++i) {
        TranscriptEntry entry;
        entry.text = QStringLiteral("Notes for the board, part %1").arg(i + 1);
        entry.date = QDateTime::currentDateTimeUtc().addSecs(-600 * (i + 1));
        entry.appName = QStringLiteral("Extraordinarily").repeated(5);
        entry.modeName = mode;
        history.append(entry);
    }
    rig.library->setHistory(history);

    MainWindow window(rig.env(), [](QWidget* parent) { return new QWidget(parent); });
    window.resize(860, 580);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QListWidget* list = window.sidebar()->list();
    list->setCurrentRow(rowTexts(list).indexOf(pane));
    if (pane == QLatin1String("Files")) {
        auto* files = qobject_cast<FilesView*>(window.paneView());
        QVERIFY(files);
        // As recorders name files: no space to wrap at.
        const QString name = QStringLiteral("interview_with_the_head_of_the_regional_water_board_about_the_new_"
                                            "reservoir_and_its_dams_part_two.m4a");
        rig.controller.speech.hold = true;
        rig.controller.decoder.files[QStringLiteral("/audio/") + name] = Result<Samples>::success(Samples(32000, 0.0f));
        files->run(QStringLiteral("/audio/") + name);
        QTRY_COMPARE(rig.controller.speech.pending.size(), 1);
        rig.controller.speech.releaseAll();
        QTRY_VERIFY(files->result());
        QCOMPARE(files->resultTitle()->accessibleName(), name);
    }
    QTRY_COMPARE(window.size(), QSize(860, 580));
    QApplication::processEvents();

    QStringList outside;
    for (QWidget* widget : window.paneView()->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window)) continue;
        if (!qobject_cast<QAbstractButton*>(widget) && !qobject_cast<QComboBox*>(widget)
            && !qobject_cast<QLineEdit*>(widget) && !qobject_cast<WordsChart*>(widget))
            continue;
        const QRect place(widget->mapTo(&window, QPoint()), widget->size());
        if (place.left() < 0 || place.right() >= window.width())
            outside << QStringLiteral("%1 \"%2\" at %3..%4")
                           .arg(QString::fromLatin1(widget->metaObject()->className()), widget->accessibleName())
                           .arg(place.left())
                           .arg(place.right());
    }
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QStringLiteral("; "))));
    if (auto* files = qobject_cast<FilesView*>(window.paneView())) {
        QVERIFY(files->resultTitle()->isCut());
        QVERIFY(files->resultTitle()->shownLines().constFirst().endsWith(QChar(0x2026)));
    }
}


// The offscreen platform's own screen (800 × 600) is smaller than the window's
// minimum: this test gets a 1280 × 800 one without frames.
int main(int argc, char* argv[])
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(R"({"windowFrameMargins": false, "screens": [{"name": "wide", "x": 0, "y": 0,)"
                          R"( "width": 1280, "height": 800}]})") < 0)
            return 1;
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    }
    QApplication app(argc, argv);
    LongTextsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_longtexts.moc"
