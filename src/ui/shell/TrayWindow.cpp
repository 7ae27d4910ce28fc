/*
 * Builds the tray popup from a header, the dictate button, a settings card, a last-dictation card
 * and a command list, then keeps each part current through refresh methods tied to signals of the
 * shared state, preferences, speech engine and library. Signals are connected only for the shared
 * objects present, and the refresh methods check for null before reading. popUp decides on
 * compositing, measures the laid-out window and lets place() position the panel through
 * placement(). paintEvent draws either a square opaque panel or a rounded one over a cached shadow
 * image.
 */
#include "ui/shell/TrayWindow.h"

#include "app/AppState.h"
#include "app/Preferences.h"
#include "platform/Compositing.h"
#include "model/Mode.h"
#include "model/SpeechModel.h"
#include "model/store/Library.h"
#include "services/speech/SpeechEngine.h"
#include "services/system/RelativeDate.h"
#include "ui/shell/DictateButton.h"
#include "ui/shell/MenuRow.h"
#include "ui/shell/PopupAccessibility.h"
#include "ui/shell/ShellCommands.h"
#include "ui/shell/ShellStyle.h"
#include "ui/shell/StatusDot.h"
#include "ui/shell/TrayDuckTile.h"
#include "ui/kit/Card.h"
#include "ui/kit/ElidedComboBox.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/Label.h"
#include "ui/kit/SectionTitle.h"
#include "ui/kit/SoftShadow.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr QMargins panelPadding{12, 12, 12, 12};
// Black at 0.3, blurred with a radius of 12, 4 below: it fades out within the shadow margins.
constexpr SoftShadow::Style panelShadow{0.3, 6, 4};

// The accessible name is taken from the text at creation; later text changes must set it again, as
// refreshLastDictation does for the caption.
Label* plainLabel(const QString& text, const QFont& font, QWidget* parent, Theme::Tone tone = Theme::Tone::primary)
{
    auto* label = new Label(text, font, tone, parent);
    label->setAccessibleName(text);
    return label;
}

// A row of the settings card: symbol, title, and the control at its natural size.
QWidget* settingRow(const QString& icon, const QString& title, QWidget* control, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 6, 6, 6);
    layout->setSpacing(10);
    auto* symbol = new SymbolView(icon, 14, row);
    symbol->setTone(Theme::Tone::secondary);
    symbol->setFixedWidth(18);
    layout->addWidget(symbol);
    Label* label = plainLabel(title, ShellStyle::font(ShellStyle::TextStyle::body), row);
    layout->addWidget(label);
    layout->addStretch(1);
    control->setAccessibleName(title);
    // A long choice (a mode's name) must not widen the panel: what the row leaves, at most.
    const QMargins margins = layout->contentsMargins();
    // Example: 320 less 12+12 panel padding, 10+6 row margins, the 18-pixel symbol and three
    // spacings of 10 leaves 232, less the title's width; the stretch counts as a layout item, so
    // it brings the third spacing.
    control->setMaximumWidth(TrayWindow::width - panelPadding.left() - panelPadding.right() - margins.left()
                             - margins.right() - symbol->width() - 3 * layout->spacing() - label->sizeHint().width());
    layout->addWidget(control);
    return row;
}
}  // namespace

// Qt::Popup makes Qt close the window on a click outside it; clicks on the shadow, which lies
// inside the window, are handled in mousePressEvent.
TrayWindow::TrayWindow(const UiEnvironment& env, Actions actions, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_env(env), m_actions(std::move(actions))
{
    setAccessibleName(QStringLiteral("Tovrin"));
    setWindowTitle(QStringLiteral("Tovrin"));
    // Clear corners are possible only with a window that has an alpha channel.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(width);
    PopupAccessibility::add(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(panelPadding);
    column->setSpacing(12);
    // SetFixedSize makes the window take the layout's size hint, so added shadow margins or a
    // shown last-dictation card resize the window itself, and resizeEvent then places it again.
    column->setSizeConstraint(QLayout::SetFixedSize);

    column->addWidget(buildHeader());
    m_dictate = new DictateButton(this);
    // 296 pixels: the panel width less the 12-pixel padding on each side.
    m_dictate->setFixedWidth(width - 24);
    connect(m_dictate, &QAbstractButton::clicked, this, &TrayWindow::dictate);
    column->addWidget(m_dictate);
    column->addWidget(buildSettingsCard());
    column->addWidget(buildLastDictationCard());
    column->addWidget(buildCommands());

    if (AppState* state = env.state) {
        connect(state, &AppState::phaseChanged, this, &TrayWindow::onPhaseChanged);
        // Connected only when state is non-null, so the lambda reads it without a check; the same
        // holds for onPhaseChanged.
        connect(state, &AppState::levelsChanged, this, [this] { m_dictate->setLevels(m_env.state->levels()); });
        connect(state, &AppState::micGrantedChanged, this, &TrayWindow::refreshStatus);
        connect(state, &AppState::accessibilityGrantedChanged, this, &TrayWindow::refreshStatus);
        // Seeds the flag so the first phase change is judged against the real phase rather than
        // against false.
        m_wasRecording = state->phase().is(DictationPhase::Kind::recording);
    }
    if (SpeechEngine* engine = env.engine) {
        connect(engine, &SpeechEngine::loadStateChanged, this, &TrayWindow::refreshStatus);
        connect(engine, &SpeechEngine::installedChanged, this, &TrayWindow::refreshStatus);
        connect(engine, &SpeechEngine::installedChanged, this, &TrayWindow::refreshModels);
    }
    if (Preferences* prefs = env.prefs) {
        connect(prefs, &Preferences::modelIDChanged, this, &TrayWindow::refreshStatus);
        connect(prefs, &Preferences::modelIDChanged, this, &TrayWindow::refreshModels);
        connect(prefs, &Preferences::defaultModeIDChanged, this, &TrayWindow::refreshModes);
        connect(prefs, &Preferences::hotkeyChanged, this, &TrayWindow::refreshButton);
    }
    if (Library* library = env.library) {
        connect(library, &Library::historyChanged, this, &TrayWindow::refreshStatus);
        connect(library, &Library::historyChanged, this, &TrayWindow::refreshLastDictation);
        connect(library, &Library::dayChanged, this, &TrayWindow::refreshStatus);
        connect(library, &Library::customModesChanged, this, &TrayWindow::refreshModes);
    }
    refreshStatus();
    refreshButton();
    refreshModes();
    refreshModels();
    refreshLastDictation();
}

QWidget* TrayWindow::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(11);
    row->addWidget(new TrayDuckTile(m_env.state, header), 0, Qt::AlignVCenter);

    auto* text = new QVBoxLayout;
    text->setSpacing(1);
    QFont name = ShellStyle::font(ShellStyle::TextStyle::title3, QFont::Bold);
    text->addWidget(plainLabel(QStringLiteral("Tovrin"), name, header));
    auto* status = new QHBoxLayout;
    status->setSpacing(5);
    m_dot = new StatusDot(6, header);
    m_status = plainLabel(QString(), ShellStyle::font(ShellStyle::TextStyle::callout), header, Theme::Tone::secondary);
    status->addWidget(m_dot, 0, Qt::AlignVCenter);
    status->addWidget(m_status, 1, Qt::AlignVCenter);
    text->addLayout(status);
    row->addLayout(text, 1);
    return header;
}

QWidget* TrayWindow::buildSettingsCard()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_modes = new ElidedComboBox(content);
    m_models = new ElidedComboBox(content);
    m_modes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_models->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    column->addWidget(settingRow(QStringLiteral("wand.and.stars"), QStringLiteral("Mode"), m_modes, content));
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    divider->setForegroundRole(QPalette::Mid);
    auto* indent = new QHBoxLayout;
    // 38 is the row's 10-pixel left margin, the 18-pixel symbol and 10 of spacing, so the divider
    // starts under the titles rather than the symbols.
    indent->setContentsMargins(38, 0, 0, 0);
    indent->addWidget(divider);
    column->addLayout(indent);
    column->addWidget(settingRow(QStringLiteral("cpu"), QStringLiteral("Model"), m_models, content));

    // activated fires only on a user's choice, not on the setCurrentIndex in refreshModes, so
    // rebuilding the list never writes the preference back; a negative index is ignored.
    connect(m_modes, &QComboBox::activated, this, [this](int index) {
        if (m_env.prefs && index >= 0) m_env.prefs->setDefaultModeID(m_modes->itemData(index).toString());
    });
    connect(m_models, &QComboBox::activated, this, &TrayWindow::chooseModel);
    return Kit::card(content, false, 0, this);
}

QWidget* TrayWindow::buildLastDictationCard()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(new SectionTitle(QStringLiteral("Last dictation"), content));
    header->addStretch(1);
    m_copy = new QToolButton(content);
    m_copy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_copy->setFont(ShellStyle::font(ShellStyle::TextStyle::caption, QFont::Medium));
    m_copy->setCursor(Qt::PointingHandCursor);
    connect(m_copy, &QToolButton::clicked, this, &TrayWindow::copyLastDictation);
    header->addWidget(m_copy);
    column->addLayout(header);

    m_lastText = new FittedLabel({}, ShellStyle::font(ShellStyle::TextStyle::callout), Theme::Tone::primary, content);
    m_lastText->setMaximumLines(3);
    column->addWidget(m_lastText);
    m_lastCaption = plainLabel(QString(), ShellStyle::font(ShellStyle::TextStyle::caption), content, Theme::Tone::tertiary);
    column->addWidget(m_lastCaption);

    m_last = Kit::card(content, false, 12, this);
    m_last->setAccessibleName(QStringLiteral("Last dictation"));
    refreshCopyButton();
    return m_last;
}

QWidget* TrayWindow::buildCommands()
{
    m_commands = new QWidget(this);
    auto* column = new QVBoxLayout(m_commands);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    auto* open = new MenuRow(QStringLiteral("Open Tovrin"), QStringLiteral("macwindow"), {}, m_commands);
    // Open and Check for Updates hide the window before running; Quit only calls the quit
    // callback.
    connect(open, &QAbstractButton::clicked, this, [this] {
        hide();
        if (m_actions.openMainWindow) m_actions.openMainWindow();
    });
    column->addWidget(open);
    if (ShellCommands::canCheckForUpdates(m_env)) {
        auto* check = new MenuRow(QStringLiteral("Check for Updates…"), QStringLiteral("arrow.triangle.2.circlepath"),
                                  {}, m_commands);
        connect(check, &QAbstractButton::clicked, this, [this] {
            hide();
            ShellCommands::checkForUpdates(m_env);
        });
        column->addWidget(check);
    }
    auto* quit = new MenuRow(QStringLiteral("Quit Tovrin"), QStringLiteral("power"), QStringLiteral("Ctrl+Q"), m_commands);
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (m_actions.quit) m_actions.quit();
    });
    column->addWidget(quit);
    return m_commands;
}

QList<MenuRow*> TrayWindow::commandRows() const
{
    // Only the rows made by buildCommands are direct children of m_commands: Open, Check for
    // Updates when it is offered, and Quit.
    return m_commands->findChildren<MenuRow*>(Qt::FindDirectChildrenOnly);
}

QString TrayWindow::statusText() const
{
    return m_status->text();
}

StatusTone TrayWindow::statusTone() const
{
    return m_dot->tone();
}

void TrayWindow::refreshStatus()
{
    // The short text goes on the label and its accessible name, the longer detail into the tooltip
    // and accessible description, and the tone colours the dot.
    const StatusLine line = ShellStatus::tray(StatusInputs::of(m_env));
    m_status->setText(line.text);
    m_status->setAccessibleName(line.text);
    m_status->setToolTip(line.detail);
    m_status->setAccessibleDescription(line.detail);
    m_dot->setTone(line.tone);
}

void TrayWindow::refreshButton()
{
    if (m_env.state) {
        m_dictate->setPhase(m_env.state->phase());
        m_dictate->setLevels(m_env.state->levels());
    }
    // A Wayland session lets no program watch the key: the button itself is the way to dictate.
    const bool wayland = m_env.state && m_env.state->waylandSession();
    // Without prefs the key label is left as it was; in a Wayland session it is emptied.
    if (m_env.prefs) m_dictate->setKeyLabel(wayland ? QString() : keyLabel(m_env.prefs->hotkey()));
}

void TrayWindow::onPhaseChanged()
{
    refreshStatus();
    refreshButton();
    const bool recording = m_env.state->phase().is(DictationPhase::Kind::recording);
    // The text goes to the window the user was in: out of its way once the recording is done.
    if (m_wasRecording && !recording && m_env.state->isBusy()) hide();
    m_wasRecording = recording;
}

void TrayWindow::refreshModes()
{
    QList<Mode> modes = Mode::builtIns();
    if (m_env.library) modes += m_env.library->customModes();
    const QString selected = m_env.prefs ? m_env.prefs->defaultModeID() : QString();
    // The list is rebuilt on every call, built-in modes first, then the library's custom ones,
    // with icons in the palette's secondary colour at 14 pixels.
    m_modes->clear();
    const QColor secondary = Theme::secondary(palette());
    for (const Mode& mode : modes) m_modes->addItem(QIcon(ShellStyle::symbol(mode.icon, secondary, 14)), mode.name, mode.id);
    // findData returns -1 when the saved mode is not in the list, which leaves the picker with no
    // current item.
    m_modes->setCurrentIndex(m_modes->findData(selected));
}

void TrayWindow::refreshModels()
{
    const QSet<QString> installed = m_env.engine ? m_env.engine->installed() : QSet<QString>();
    const QString selected = m_env.prefs ? m_env.prefs->modelID() : QString();
    m_models->clear();
    for (const SpeechModel& model : SpeechModel::catalog())
        if (installed.contains(model.id)) m_models->addItem(model.name, model.id);
    // When the saved model is not installed, a placeholder carrying its ID is added, so findData
    // still lands on an item and the picker shows the placeholder rather than another model.
    if (!installed.contains(selected)) m_models->addItem(QStringLiteral("None downloaded"), selected);
    m_models->setCurrentIndex(m_models->findData(selected));
}

void TrayWindow::chooseModel(int index)
{
    // Ignores a negative index, missing preferences and an ID not in the catalog; otherwise stores
    // the choice and asks the state to warm up.
    if (index < 0 || !m_env.prefs) return;
    const std::optional<SpeechModel> model = SpeechModel::find(m_models->itemData(index).toString());
    if (!model) return;
    m_env.prefs->setModelID(model->id);
    if (m_env.state) m_env.state->warmUp();
}

void TrayWindow::refreshLastDictation()
{
    // The card hides when there is no library or the history is empty; otherwise the first history
    // entry fills it.
    const bool any = m_env.library && !m_env.library->history().isEmpty();
    m_last->setVisible(any);
    if (!any) return;
    const TranscriptEntry& entry = m_env.library->history().first();
    m_lastText->setText(entry.text);
    QStringList caption;
    if (entry.appName && !entry.appName->isEmpty()) caption << *entry.appName;
    // The caption is the app name, when there is a non-empty one, then the described date, joined
    // by a spaced middle dot; without an app name it is the date alone.
    caption << RelativeDate::describe(entry.date);
    m_lastCaption->setText(caption.join(QStringLiteral(" · ")));
    m_lastCaption->setAccessibleName(m_lastCaption->text());
}

void TrayWindow::refreshCopyButton()
{
    const QString text = m_copied ? QStringLiteral("Copied") : QStringLiteral("Copy");
    // Green while showing Copied, else the palette's secondary colour; HexArgb keeps the alpha in
    // the stylesheet colour.
    const QColor color = m_copied ? ShellStyle::green() : Theme::secondary(palette());
    m_copy->setText(text);
    m_copy->setAccessibleName(text);
    // A plain label-like button: no frame, not even under the pointer.
    m_copy->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 1px 0px;"
                                         " color: %1; }").arg(color.name(QColor::HexArgb)));
    m_copy->setIcon(QIcon(ShellStyle::symbol(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), color, 12)));
}

void TrayWindow::copyLastDictation()
{
    if (!m_env.library || m_env.library->history().isEmpty()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_env.library->history().first().text);
    // The button reads Copied for copiedMs (1400 ms) and then reverts; the timer has this window
    // as its context, so it never fires after the window is destroyed.
    m_copied = true;
    refreshCopyButton();
    QTimer::singleShot(copiedMs, this, [this] {
        m_copied = false;
        refreshCopyButton();
    });
}

void TrayWindow::dictate()
{
    AppState* state = m_env.state;
    if (!state) return;
    // Toggles: a running recording is finished, and any other phase starts one.
    if (state->phase().is(DictationPhase::Kind::recording)) state->finishRecording();
    else state->startRecording(false);
}

QPoint TrayWindow::placement(const QRect& anchor, const QSize& size, const QRect& available)
{
    constexpr int gap = 5;
    // Centred on the anchor by default. Example: anchor at (1000,0), 24×24, size 320×400,
    // available area at (0,30), 1920×1050. Then x = 1000 + (24−320)/2 = 852. The anchor's centre y
    // of 11 lies above the area's centre of 554, so y = 23 + 5 = 28. The clamp raises that to 30,
    // which gives (852,30).
    int x = anchor.x() + (anchor.width() - size.width()) / 2;
    int y = 0;
    // An anchor wholly left of the usable area means the tray sits on a vertical panel at the left
    // edge.
    if (anchor.right() < available.left()) {
        // A panel on the left edge: beside the icon, level with it.
        x = available.left() + gap;
        y = anchor.top();
    } else if (anchor.left() > available.right()) {
        // The mirror case on the right: with available.right() at 1919, x = 1920 − 5 − 320 = 1595,
        // so the panel ends gap pixels inside the area.
        x = available.right() + 1 - gap - size.width();
        y = anchor.top();
    } else {
        // Below the icon when it sits in the upper half of the screen, above it otherwise.
        y = anchor.center().y() < available.center().y() ? anchor.bottom() + gap : anchor.top() - size.height() - gap;
    }
    // The std::max keeps each range valid when the panel is larger than the area; it is then
    // pinned to the left or top edge.
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() - size.width() + 1));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() - size.height() + 1));
    return {x, y};
}

void TrayWindow::popUp(const QRect& anchor)
{
    // An invalid or empty anchor becomes a 1×1 rect at the pointer, which placement then treats
    // like a tiny icon.
    m_anchor = anchor.isValid() && !anchor.isEmpty() ? anchor : QRect(QCursor::pos(), QSize(1, 1));
    // Refreshed before measuring, so the card's visibility and text are part of the size that
    // place() uses.
    refreshLastDictation();
    setComposited(Compositing::active());
    // Placed at the size it is shown at: styled, laid out, then measured.
    ensurePolished();
    layout()->activate();
    adjustSize();
    place();
    show();
}

void TrayWindow::place()
{
    // The screen under the anchor's centre, else the primary screen, else a fixed 1280×800 area.
    QScreen* screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // The panel goes inside the usable area; its shadow may fall beyond it.
    const QRect panel = panelRect();
    // The window moves back by the panel's offset so that the panel, not the window, lands on the
    // placement; with compositing on, the window starts 18 left of it and 14 above it.
    move(placement(m_anchor, panel.size(), available) - panel.topLeft());
}

void TrayWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Grown or shrunk while open (a new dictation arrived): still wholly on screen.
    if (isVisible() && m_anchor.isValid()) place();
}

void TrayWindow::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Q quits from here when no other Ctrl+Q took the key first (the main
    // window's menu does while it is open): one shortcut, never two at once.
    if (event->matches(QKeySequence::Quit) || event->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Q)) {
        if (m_actions.quit) m_actions.quit();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrayWindow::setComposited(bool composited)
{
    // Returns early when nothing changes, so popUp's call on every opening does no relayout in the
    // common case.
    if (composited == m_composited) return;
    m_composited = composited;
    // Composited, the margins become 30, 26, 30 and 34 (12 plus 18, 14, 18 and 22), and
    // SetFixedSize grows the window by 36×36.
    layout()->setContentsMargins(composited ? panelPadding + shadowMargins : panelPadding);
    layout()->activate();
    update();
}

QRect TrayWindow::panelRect() const
{
    return m_composited ? rect().marginsRemoved(shadowMargins) : rect();
}

void TrayWindow::mousePressEvent(QMouseEvent* event)
{
    // The shadow is not part of the panel: a click on it is a click elsewhere.
    if (!panelRect().contains(event->position().toPoint())) {
        // Hiding here treats the shadow margin like the outside of the window, where Qt::Popup
        // already closes it.
        hide();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TrayWindow::paintEvent(QPaintEvent*)
{
    // A panel of its own: the window colour inside a faint edge.
    QPainter painter(this);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.18f);
    // Without a compositor the whole rect is filled opaque, and the outline is shrunk by one pixel
    // because a drawn rect outline covers one pixel more than its size.
    if (!m_composited) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(edge);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    QPainterPath panel;
    panel.addRoundedRect(QRectF(panelRect()), cornerRadius, cornerRadius);
    const qreal ratio = devicePixelRatioF();
    // The shadow image is rebuilt only when the window size or the device pixel ratio changes, for
    // example when the last-dictation card appears or the window moves to a screen with another
    // scale.
    if (m_shadow.size() != size() * ratio || !qFuzzyCompare(m_shadow.devicePixelRatio(), ratio))
        m_shadow = SoftShadow::image(size(), panel, panelShadow, ratio);
    // The window starts each paint clear: the shadow and the panel go over that.
    painter.drawImage(QPointF(0, 0), m_shadow);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the antialiased 1-pixel edge falls on pixel centres inside the
    // panel.
    const QRectF box = QRectF(panelRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRoundedRect(box, cornerRadius, cornerRadius);
}
