// A program for tests that need another X11 client:
//
//   paste-target window [--class C] [--instance I] [--title T] [--ignore-paste] [--paste-after-looking]
//                       [--paste-over-own-connection]
//       A window with a text field that has the keyboard focus. With --ignore-paste the
//       field is read-only and never reads the clipboard. With --paste-over-own-connection
//       a paste key reads the clipboard's text over a second X connection of its own, not
//       the one its window belongs to (as Alacritty does). With --paste-after-looking it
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
#include <xcb/xcb.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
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

// A second X connection with a window of its own, that reads the clipboard's
// text the way a program with its own clipboard connection does.
class OwnClipboardConnection {
public:
    OwnClipboardConnection() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        m_clipboard = atom("CLIPBOARD");
        m_utf8 = atom("UTF8_STRING");
        m_property = atom("PASTE_TARGET_CLIPBOARD");
    }
    ~OwnClipboardConnection() { xcb_disconnect(m_connection); }

    // The clipboard's text, waiting up to ten seconds for its owner; empty when none came.
    QString read()
    {
        if (!m_window) return {};
        xcb_convert_selection(m_connection, m_window, m_clipboard, m_utf8, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        xcb_atom_t answered = XCB_ATOM_NONE;
        bool notified = false;
        while (!notified && std::chrono::steady_clock::now() < deadline) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                notified = true;
                answered = reinterpret_cast<xcb_selection_notify_event_t*>(event)->property;
            }
            std::free(event);
        }
        if (answered == XCB_ATOM_NONE) return {};
        const auto cookie = xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                                             1 << 20);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr);
        if (!reply) return {};
        const QString text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                               xcb_get_property_value_length(reply));
        std::free(reply);
        return text;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        const auto cookie = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return value;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE, m_utf8 = XCB_ATOM_NONE, m_property = XCB_ATOM_NONE;
};

class KeyReporter : public QObject {
public:
    using QObject::QObject;
    OwnClipboardConnection* ownConnection = nullptr;  // set: paste keys read over it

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
            const bool terminalPaste =
                key->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V);
            if (edit && !edit->isReadOnly() && ownConnection && (terminalPaste || key->matches(QKeySequence::Paste))) {
                edit->insertPlainText(ownConnection->read());
                return true;
            }
            if (edit && !edit->isReadOnly() && terminalPaste) {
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
    std::unique_ptr<OwnClipboardConnection> ownConnection;
    if (args.contains("--paste-over-own-connection")) {
        ownConnection = std::make_unique<OwnClipboardConnection>();
        reporter.ownConnection = ownConnection.get();
    }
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
