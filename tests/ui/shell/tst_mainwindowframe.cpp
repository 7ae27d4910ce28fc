// The main window on small and scaled screens, on a real X server with a
// window manager that draws a frame (Xvfb with openbox): the whole window,
// frame included, lies inside the work area when it opens, at its minimum
// size and maximised. Each screen set-up runs in a display of its own: this
// program starts itself once per set-up under tests/with-services.sh, with
// QT_SCALE_FACTOR for the scale.
#include "app/Preferences.h"
#include "support/UiRig.h"
#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {
const char* const kOnThisDisplay = "--on-this-display";

QString describe(const QRect& r)
{
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
}  // namespace

// Runs in the private display of one set-up.
class FrameOnThisDisplay : public QObject {
    Q_OBJECT
private slots:
    void frameStaysInTheWorkArea()
    {
        UiRig rig;
        rig.prefs->setOnboarded(true);
        MainWindow window(rig.env(), [](QWidget* parent) { return new QWidget(parent); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect area = window.screen()->availableGeometry();
        // openbox draws a frame: wait for the window manager to tell its size.
        QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry() != window.geometry(), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(area.contains(window.frameGeometry()), qPrintable(QStringLiteral("frame %1 in %2")
            .arg(describe(window.frameGeometry()), describe(area))), 10000);
        const QSize frame = window.frameGeometry().size() - window.geometry().size();
        QVERIFY(window.minimumWidth() + frame.width() <= area.width());
        QVERIFY(window.minimumHeight() + frame.height() <= area.height());

        window.resize(window.minimumSize());
        QTRY_COMPARE_WITH_TIMEOUT(window.size(), window.minimumSize(), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(area.contains(window.frameGeometry()), qPrintable(QStringLiteral("frame %1 in %2")
            .arg(describe(window.frameGeometry()), describe(area))), 10000);

        // Maximised it fills the work area (it cannot when its minimum is too tall for it).
        window.showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), 10000);
        QTRY_VERIFY2_WITH_TIMEOUT(area.contains(window.frameGeometry()), qPrintable(QStringLiteral("frame %1 in %2")
            .arg(describe(window.frameGeometry()), describe(area))), 10000);
    }
};

// Starts the check above once per screen set-up.
class MainWindowFrameTest : public QObject {
    Q_OBJECT
private slots:
    void setUps_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("scale");
        QTest::newRow("1024×600") << "1024x600" << "1";
        QTest::newRow("1920×1080 at 1.5") << "1920x1080" << "1.5";
        QTest::newRow("1920×1080 at 2") << "1920x1080" << "2";
    }
    void setUps()
    {
        QFETCH(QString, screen);
        QFETCH(QString, scale);
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral(TOVRIN_SOURCE_DIR "/tests/with-services.sh"),
                  {QStringLiteral("screen:") + screen, QStringLiteral("--"), QStringLiteral("/usr/bin/env"),
                   QStringLiteral("QT_SCALE_FACTOR=") + scale, QCoreApplication::applicationFilePath(),
                   QString::fromLatin1(kOnThisDisplay)});
        QVERIFY(run.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(run.readAll());
        if (run.exitCode() == 77) QSKIP(qPrintable(output));
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(output));
    }
};

int main(int argc, char* argv[])
{
    const bool here = argc > 1 && qstrcmp(argv[argc - 1], kOnThisDisplay) == 0;
    if (here) {
        QApplication app(argc, argv);
        FrameOnThisDisplay test;
        return QTest::qExec(&test, argc - 1, argv);
    }
    QCoreApplication app(argc, argv);
    MainWindowFrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindowframe.moc"
