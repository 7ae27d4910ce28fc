#include "ui/onboarding/OnboardingView.h"

#include "app/AppState.h"
#include "app/Preferences.h"
#include "model/HotkeyChoice.h"
#include "services/speech/SpeechEngine.h"
#include "ui/home/RecordButton.h"
#include "ui/kit/KeyCap.h"
#include "ui/kit/Label.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/Symbols.h"
#include "ui/models/ModelCard.h"
#include "ui/onboarding/GuideSteps.h"
#include "ui/onboarding/MotionPreference.h"
#include "ui/onboarding/PermissionCard.h"
#include "ui/onboarding/StepDots.h"
#include "ui/onboarding/TryItBox.h"
#include "ui/onboarding/WelcomeHero.h"
#include "ui/shell/DictationKeyChoice.h"
#include "ui/shell/X11SessionNote.h"

#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kStepPadding = 32;
constexpr int kStepSpacing = 18;
constexpr int kFooterPadding = 16;
constexpr int kModelCardWidth = 320;
constexpr int kPickerWidth = 300;

Label* centredNote(const QString& text, QWidget* parent)
{
    auto* note = new Label(text, Theme::caption(), Theme::Tone::secondary, parent);
    note->setAlignment(Qt::AlignHCenter);
    note->setWordWrap(true);
    return note;
}
}  // namespace

OnboardingView::OnboardingView(const UiEnvironment& env, QWidget* parent, std::optional<bool> reduceMotion,
                               FrameClock* clock)
    : QWidget(parent),
      m_env(env),
      m_reduceMotion(reduceMotion ? *reduceMotion : MotionPreference::reduceMotion()),
      m_clock(clock)
{
    setAccessibleName(QStringLiteral("First-run guide"));
    setFixedSize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* stepArea = new QWidget(this);
    m_stepColumn = new QVBoxLayout(stepArea);
    m_stepColumn->setContentsMargins(kStepPadding, kStepPadding, kStepPadding, kStepPadding);
    m_stepColumn->setSpacing(0);
    layout->addWidget(stepArea, 1);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 60);"));
    layout->addWidget(divider);
    layout->addWidget(buildFooter());

    if (m_env.state) {
        connect(m_env.state, &AppState::phaseChanged, this, &OnboardingView::refreshRecordButton);
        connect(m_env.state, &AppState::micGrantedChanged, this, &OnboardingView::refresh);
        connect(m_env.state, &AppState::accessibilityGrantedChanged, this, &OnboardingView::refresh);
    }
    if (m_env.engine) connect(m_env.engine, &SpeechEngine::installedChanged, this, &OnboardingView::refresh);
    if (m_env.prefs) connect(m_env.prefs, &Preferences::hotkeyChanged, this, &OnboardingView::syncHotkey);

    m_step = -1;
    setStep(Guide::welcome);
}

QWidget* OnboardingView::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(kFooterPadding, kFooterPadding, kFooterPadding, kFooterPadding);

    m_dots = new StepDots(Guide::stepCount, footer);
    row->addWidget(m_dots, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_back = new QPushButton(QStringLiteral("Back"), footer);
    m_back->setAccessibleName(QStringLiteral("Back"));
    connect(m_back, &QPushButton::clicked, this, &OnboardingView::goBack);
    row->addWidget(m_back);

    m_main = new QPushButton(footer);
    m_main->setDefault(true);
    Kit::makeProminent(m_main);
    connect(m_main, &QPushButton::clicked, this, &OnboardingView::goOn);
    row->addWidget(m_main);
    return footer;
}

void OnboardingView::setStep(int step)
{
    if (step == m_step && m_stepView) return;
    m_step = step;
    if (m_stepView) {
        m_stepView->hide();
        m_stepView->deleteLater();
    }
    m_microphone = m_keyboard = nullptr;
    m_keyboardNote = m_modelNote = nullptr;
    m_keyCap = nullptr;
    m_hotkey = nullptr;
    m_altGrNote = nullptr;
    m_box = nullptr;
    m_record = nullptr;
    m_stepView = buildStep(m_stepColumn->parentWidget());
    m_stepColumn->addWidget(m_stepView);
    m_stepView->show();
    refresh();
    fadeIn(m_stepView);

    // The box is where the first dictation lands: it takes the keyboard at once.
    if (m_box) m_box->setFocus(Qt::OtherFocusReason);
    else if (m_main->isEnabled()) m_main->setFocus(Qt::OtherFocusReason);
}

QWidget* OnboardingView::buildStep(QWidget* parent)
{
    switch (Guide::stepShown(m_step)) {
    case Guide::welcome: return welcomeStep(parent);
    case Guide::permissions: return permissionsStep(parent);
    case Guide::model: return modelStep(parent);
    case Guide::tryIt: return tryItStep(parent);
    }
    return tryItStep(parent);
}

// A column of the step's pieces, centred both ways.
static QVBoxLayout* stepColumn(QWidget* view)
{
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kStepSpacing);
    column->addStretch(1);
    return column;
}

static void endColumn(QVBoxLayout* column)
{
    column->addStretch(1);
}

QWidget* OnboardingView::welcomeStep(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setAccessibleName(QStringLiteral("Welcome"));
    QVBoxLayout* column = stepColumn(view);
    column->addWidget(new WelcomeHero(view, m_clock, m_reduceMotion));
    endColumn(column);
    return view;
}

QWidget* OnboardingView::header(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setAccessibleName(title);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* symbol = new SymbolView(icon, 28, box);
    symbol->setColor(Theme::accent());
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* heading = new Label(title, Theme::font(24, QFont::Bold), Theme::Tone::primary, box);
    heading->setAlignment(Qt::AlignHCenter);
    column->addWidget(heading);
    auto* sub = new Label(subtitle, Theme::body(), Theme::Tone::secondary, box);
    sub->setAlignment(Qt::AlignHCenter);
    sub->setWordWrap(true);
    column->addWidget(sub);
    return box;
}

QWidget* OnboardingView::permissionsStep(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setAccessibleName(QStringLiteral("Permissions"));
    QVBoxLayout* column = stepColumn(view);
    // Nothing asks on Linux: the microphone is always allowed, and keyboard
    // access comes with an X11 session.
    column->addWidget(header(QStringLiteral("lock.shield"), QStringLiteral("Two permissions"),
                             QStringLiteral("Tovrin checks each one for you."), view));

    AppState* state = m_env.state;
    m_microphone = new PermissionCard(
        QStringLiteral("mic.fill"), QStringLiteral("Microphone"),
        QStringLiteral("To hear you. Audio is processed in memory and never saved or uploaded."),
        [state] {
            if (state) state->requestMicrophone();
        },
        view);
    column->addWidget(m_microphone);

    // There is nothing to grant on the spot: asking again re-reads whether the
    // session lets Tovrin watch the key and paste. A Wayland session never
    // does: the card says what it takes instead of offering a useless button.
    const bool wayland = state && state->waylandSession();
    m_keyboard = new PermissionCard(
        QStringLiteral("keyboard"), QStringLiteral("Keyboard access"),
        wayland ? X11SessionNote::needsX11
                : QStringLiteral("To notice the dictation key and paste text into the app you're using."),
        wayland ? std::function<void()>() : [state] {
            if (state) state->refreshPermissions();
        },
        view);
    column->addWidget(m_keyboard);

    m_keyboardNote = centredNote(wayland ? X11SessionNote::youCanContinue
                                         : QStringLiteral("You can continue without Keyboard access; Tovrin will copy "
                                                          "text to the clipboard instead of pasting."),
                                 view);
    column->addWidget(m_keyboardNote);
    endColumn(column);
    return view;
}

QWidget* OnboardingView::modelStep(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setAccessibleName(QStringLiteral("Speech model"));
    QVBoxLayout* column = stepColumn(view);
    column->addWidget(header(QStringLiteral("cpu"), QStringLiteral("Get a speech model"),
                             QStringLiteral("One download, then it works offline."), view));
    auto* card = new ModelCard(Guide::recommendedModel(), m_env, view);
    card->setFixedWidth(kModelCardWidth);
    column->addWidget(card, 0, Qt::AlignHCenter);
    m_modelNote = centredNote(QString(), view);
    column->addWidget(m_modelNote);
    endColumn(column);
    return view;
}

QWidget* OnboardingView::tryItStep(QWidget* parent)
{
    auto* view = new QWidget(parent);
    view->setAccessibleName(QStringLiteral("Try it"));
    QVBoxLayout* column = stepColumn(view);
    // A Wayland session lets no program watch the key: the record button takes its place,
    // and the text waits on the clipboard.
    if (m_env.state && m_env.state->waylandSession()) return tryItByButton(view, column);
    column->addWidget(header(QStringLiteral("mic.fill"), QStringLiteral("Try it"),
                             QStringLiteral("Click into the box, then hold the key and say something."), view));

    auto* hint = new QWidget(view);
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(8);
    hintRow->addWidget(new Label(QStringLiteral("Hold"), Theme::title3(), Theme::Tone::primary, hint), 0, Qt::AlignVCenter);
    m_keyCap = new KeyCap(QString(), hint);
    hintRow->addWidget(m_keyCap, 0, Qt::AlignVCenter);
    hintRow->addWidget(new Label(QStringLiteral("speak, then let go"), Theme::title3(), Theme::Tone::primary, hint), 0,
                       Qt::AlignVCenter);
    column->addWidget(hint, 0, Qt::AlignHCenter);

    addTryItBox(view, column);

    auto* picker = new QWidget(view);
    picker->setFixedWidth(kPickerWidth);
    auto* pickerRow = new QHBoxLayout(picker);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->addWidget(new Label(QStringLiteral("Dictation key"), Theme::body(), Theme::Tone::primary, picker));
    m_hotkey = new QComboBox(picker);
    m_hotkey->setAccessibleName(QStringLiteral("Dictation key"));
    DictationKeyChoice::fill(m_hotkey);
    pickerRow->addWidget(m_hotkey, 1);
    column->addWidget(picker, 0, Qt::AlignHCenter);
    m_altGrNote = centredNote(QString(), view);
    m_altGrNote->setFixedWidth(kPickerWidth);
    column->addWidget(m_altGrNote, 0, Qt::AlignHCenter);
    syncHotkey();
    connect(m_hotkey, &QComboBox::currentIndexChanged, this,
            [this](int index) { DictationKeyChoice::choose(m_env, index); });
    endColumn(column);
    return view;
}

// The box the user's try lands in; its text outlives going back and forth between pages.
void OnboardingView::addTryItBox(QWidget* view, QVBoxLayout* column)
{
    m_box = new TryItBox(view);
    m_box->setText(m_sample);
    connect(m_box, &TryItBox::textChanged, this, [this](const QString& text) { m_sample = text; });
    column->addWidget(m_box);
}

QWidget* OnboardingView::tryItByButton(QWidget* view, QVBoxLayout* column)
{
    column->addWidget(header(QStringLiteral("mic.fill"), QStringLiteral("Try it"), X11SessionNote::tryItSubtitle, view));

    auto* hint = new QWidget(view);
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->setSpacing(8);
    m_record = new RecordButton(hint);
    connect(m_record, &QAbstractButton::clicked, this, &OnboardingView::record);
    hintRow->addWidget(m_record, 0, Qt::AlignVCenter);
    hintRow->addWidget(new Label(X11SessionNote::tryItButton, Theme::title3(), Theme::Tone::primary, hint), 0,
                       Qt::AlignVCenter);
    column->addWidget(hint, 0, Qt::AlignHCenter);

    addTryItBox(view, column);
    column->addWidget(centredNote(X11SessionNote::tryItPaste, view));
    refreshRecordButton();
    endColumn(column);
    return view;
}

void OnboardingView::record()
{
    AppState* state = m_env.state;
    if (!state || state->isBusy()) return;
    if (state->phase().is(DictationPhase::Kind::recording)) state->finishRecording();
    else state->startRecording(false);
}

void OnboardingView::refreshRecordButton()
{
    if (!m_record) return;
    m_record->setRecording(m_env.state && m_env.state->phase().is(DictationPhase::Kind::recording));
    m_record->setEnabled(m_env.state && !m_env.state->isBusy());
}

void OnboardingView::syncHotkey()
{
    const HotkeyChoice key = m_env.prefs ? m_env.prefs->hotkey() : HotkeyChoice::rightOption;
    if (m_keyCap) {
        m_keyCap->setText(keyLabel(key));
        m_keyCap->setAccessibleName(keyLabel(key));
    }
    if (m_altGrNote) {
        const QString altGr = DictationKeyChoice::altGrWarning(key);
        m_altGrNote->setText(altGr);
        m_altGrNote->setVisible(!altGr.isEmpty());
    }
    if (m_hotkey) {
        const QSignalBlocker quiet(m_hotkey);
        m_hotkey->setCurrentIndex(m_hotkey->findData(rawValue(key)));
    }
}

void OnboardingView::refresh()
{
    Guide::Facts facts;
    facts.microphone = m_env.state && m_env.state->micGranted();
    facts.anyModelInstalled = m_env.engine && !m_env.engine->installed().isEmpty();
    const bool keyboard = m_env.state && m_env.state->accessibilityGranted();

    m_dots->setCurrent(Guide::stepShown(m_step));
    m_back->setVisible(Guide::backShown(m_step));
    m_main->setText(Guide::mainButtonText(m_step));
    m_main->setAccessibleName(m_main->text());
    m_main->setEnabled(Guide::mainButtonEnabled(m_step, facts));

    if (m_microphone) m_microphone->setGranted(facts.microphone);
    if (m_keyboard) m_keyboard->setGranted(keyboard);
    if (m_keyboardNote) m_keyboardNote->setVisible(!keyboard);
    if (m_modelNote) m_modelNote->setText(Guide::modelNote(facts.anyModelInstalled));
}

void OnboardingView::fadeIn(QWidget* view)
{
    if (m_reduceMotion || !isVisible()) return;
    auto* effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(0);
    view->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", view);
    fade->setDuration(kStepFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    // Painted directly again once it stands.
    connect(fade, &QPropertyAnimation::finished, view, [view] { view->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void OnboardingView::goOn()
{
    if (!m_main->isEnabled()) return;
    if (const std::optional<int> next = Guide::next(m_step)) {
        setStep(*next);
        return;
    }
    QPointer<OnboardingView> self(this);
    if (m_env.prefs) m_env.prefs->setOnboarded(true);
    if (self) emit finished();
}

void OnboardingView::goBack()
{
    if (Guide::backShown(m_step)) setStep(m_step - 1);
}

// Return is the main button's, wherever the focus is, and nothing while it is off.
void OnboardingView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        goOn();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
