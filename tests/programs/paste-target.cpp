// A program for tests that need another X11 client:
//
//   paste-target window [--class C] [--instance I] [--title T] [--ignore-paste] [--paste-after-looking]
//       A window with a text field that has the keyboard focus. With --ignore-paste the
//       field is read-only and never reads the clipboard. With --paste-after-looking it
//       behaves like programs that track whether they can paste: when another program
//       takes the clipboard it asks for the formats from its event loop, and drops a
//       paste key (printing "dropped paste") until the answer is in. Prints
//         ready <window id> <pid>      once the window has the focus
//         text <base64 of the text>    after every change of the text
//         key <key sequence>           for every key press it receives (e.g. "Ctrl+V", "Return"),
//                                      modifier keys alone left out
//       Reads commands on standard input:
//         set <base64>                 replaces the text and selects all of it
//         quit
//   paste-target own-clipboard [--on-take] TYPE=BASE64...
//       Owns the clipboard with those formats; prints "owned", then "lost" when another
//       program takes the clipboard. Runs until killed. With --on-take it prints "waiting"
//       and takes the clipboard only when it reads "take" on standard input.
//   paste-target read-clipboard TYPE...
//       Prints "formats <base64 of the format list, one per line>" and "<TYPE> <base64>"
//       for each TYPE asked (empty when absent), then exits.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>
#include <unistd.h>

namespace {
void say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString option(const QStringList& args, const QString& name)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

class KeyReporter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Control:
            case Qt::Key_Shift:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
            case Qt::Key_AltGr: return QObject::eventFilter(watched, event);  // modifiers alone
            default: break;
            }
            say("key " + QKeySequence(key->keyCombination()).toString(QKeySequence::PortableText).toUtf8());
            // Like a terminal, the window also pastes with Ctrl+Shift+V.
            auto* edit = qobject_cast<QPlainTextEdit*>(watched);
            if (edit && !edit->isReadOnly() &&
                key->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V)) {
                edit->paste();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Drops paste keys until the formats of the newest clipboard are known.
class PasteGate : public QObject {
public:
    explicit PasteGate(QObject* parent) : QObject(parent)
    {
        connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode != QClipboard::Clipboard || QGuiApplication::clipboard()->ownsClipboard()) return;
            m_known = false;
            QTimer::singleShot(0, this, [this] {
                const QMimeData* data = QGuiApplication::clipboard()->mimeData();
                m_known = data && !data->formats().isEmpty();
            });
        });
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && !m_known) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Paste) || key->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V)) {
                say("dropped paste");
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_known = true;
};

int runWindow(QApplication& app, const QStringList& args)
{
    QWidget window;
    window.setWindowTitle(option(args, "--title").isEmpty() ? QStringLiteral("Paste target") : option(args, "--title"));
    auto* edit = new QPlainTextEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    window.resize(480, 320);
    KeyReporter reporter;
    edit->installEventFilter(&reporter);
    if (args.contains("--ignore-paste")) edit->setReadOnly(true);
    if (args.contains("--paste-after-looking")) edit->installEventFilter(new PasteGate(edit));
    QObject::connect(edit, &QPlainTextEdit::textChanged,
                     [edit] { say("text " + edit->toPlainText().toUtf8().toBase64()); });

    bool announced = false;
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, [&](QWindow* focus) {
        if (focus && !announced) {
            announced = true;
            say("ready " + QByteArray::number(quint64(window.winId())) + ' ' +
                QByteArray::number(QCoreApplication::applicationPid()));
        }
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[65536];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return app.quit();
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line == "quit") app.quit();
            else if (line.startsWith("set ")) {
                edit->setPlainText(QString::fromUtf8(QByteArray::fromBase64(line.mid(4))));
                edit->selectAll();
            }
        }
    });

    window.show();
    window.activateWindow();
    edit->setFocus();
    return app.exec();
}

int ownClipboard(QApplication& app, const QStringList& args)
{
    auto take = [args] {
        auto* data = new QMimeData;
        for (const QString& arg : args) {
            const qsizetype eq = arg.indexOf('=');
            if (eq > 0) data->setData(arg.left(eq), QByteArray::fromBase64(arg.mid(eq + 1).toLatin1()));
        }
        QGuiApplication::clipboard()->setMimeData(data);
        say(QGuiApplication::clipboard()->ownsClipboard() ? "owned" : "refused");
    };
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !QGuiApplication::clipboard()->ownsClipboard()) say("lost");
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    if (args.contains("--on-take")) {
        QObject::connect(&input, &QSocketNotifier::activated, [&] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) input.setEnabled(false);
            else if (QByteArray(buffer, n).contains("take")) take();
        });
        say("waiting");
    } else {
        input.setEnabled(false);
        take();
    }
    return app.exec();
}

int readClipboard(const QStringList& types)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QStringList formats = data ? data->formats() : QStringList();
    say("formats " + formats.join('\n').toUtf8().toBase64());
    for (const QString& type : types) say(type.toUtf8() + ' ' + (data ? data->data(type).toBase64() : QByteArray()));
    return 0;
}
}  // namespace

int main(int argc, char* argv[])
{
    QStringList raw;
    for (int i = 1; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    // WM_CLASS is fixed when the first window is made: instance from RESOURCE_NAME, class from the application name.
    const QString instance = option(raw, "--instance");
    if (!instance.isEmpty()) qputenv("RESOURCE_NAME", instance.toLocal8Bit());
    QApplication app(argc, argv);
    const QString windowClass = option(raw, "--class");
    QCoreApplication::setApplicationName(windowClass.isEmpty() ? QStringLiteral("PasteTarget") : windowClass);

    const QString mode = raw.value(0);
    if (mode == "window") return runWindow(app, raw.mid(1));
    if (mode == "own-clipboard") return ownClipboard(app, raw.mid(1));
    if (mode == "read-clipboard") return readClipboard(raw.mid(1));
    std::fprintf(stderr, "usage: paste-target window|own-clipboard|read-clipboard ...\n");
    return 2;
}
