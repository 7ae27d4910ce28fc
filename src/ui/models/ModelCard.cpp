/*
 * Builds one card for a speech model: a title with a status pill, rows for size, speed, accuracy
 * and languages, a one-line blurb, and a stack of action panels. refresh reads the engine and
 * preferences, either of which may be absent, to set the highlight, pill, size text and visible
 * panel. It runs once at construction and again on each connected engine or preference signal.
 * Button handlers start a download, select the model, or open a confirmation box; deletion runs
 * only from that box's Delete button.
 */
#include "ui/models/ModelCard.h"

#include "app/AppState.h"
#include "app/ModelDownloads.h"
#include "app/Preferences.h"
#include "ui/kit/Label.h"
#include "ui/kit/Pill.h"
#include "ui/kit/ProminentButton.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"
#include "ui/models/BlurbLabel.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The progress bar counts in thousandths. For example, a fraction of 0.4567 is set as 456.
constexpr int progressSteps = 1000;

QIcon tinted(const QString& symbol, const QColor& color, int size)
{
    return QIcon(Symbols::icon(symbol, color, size));
}

}  // namespace

ModelCard::ModelCard(const SpeechModel& model, const UiEnvironment& env, QWidget* parent)
    : Card(false, 16, parent), m_model(model), m_env(env)
{
    setAccessibleName(model.name);
    column()->setSpacing(10);

    auto* title = new QHBoxLayout;
    m_name = new Label(model.name, Theme::headline(), Theme::Tone::primary, this);
    m_pill = new Pill(QString(), Theme::accent(), false, this);
    title->addWidget(m_name);
    title->addStretch(1);
    title->addWidget(m_pill);
    column()->addLayout(title);

    column()->addLayout(row(QStringLiteral("internaldrive"), QStringLiteral("Size"), &m_size));
    // row hands back each value label through this pointer, so one variable is reused to fill
    // speed, accuracy and languages in turn.
    Label* value = nullptr;
    column()->addLayout(row(QStringLiteral("bolt"), QStringLiteral("Speed"), &value));
    value->setText(model.speed);
    column()->addLayout(row(QStringLiteral("sparkles"), QStringLiteral("Accuracy"), &value));
    value->setText(model.accuracy);
    column()->addLayout(row(QStringLiteral("globe"), QStringLiteral("Languages"), &value));
    value->setText(languagesText(model));

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setStyleSheet(QStringLiteral("color: rgba(128, 128, 128, 60);"));
    column()->addWidget(divider);

    auto* blurb = new BlurbLabel(model.blurb, Theme::callout(), Theme::Tone::secondary, this);
    blurb->setToolTip(model.blurb);
    column()->addWidget(blurb);

    column()->addWidget(buildActions());
    // tintIcons dereferences m_delete and m_download, so it must run after buildActions has
    // created them.
    tintIcons();

    if (m_env.engine) {
        connect(m_env.engine, &SpeechEngine::installedChanged, this, &ModelCard::refresh);
        connect(m_env.engine, &SpeechEngine::downloadsChanged, this, &ModelCard::refresh);
        connect(m_env.engine, &SpeechEngine::loadStateChanged, this, &ModelCard::refresh);
    }
    if (m_env.prefs) connect(m_env.prefs, &Preferences::modelIDChanged, this, &ModelCard::refresh);
    // An initial refresh fills the pill, size and action panel before any signal arrives.
    refresh();
}

QLayout* ModelCard::row(const QString& symbol, const QString& label, Label** value)
{
    auto* layout = new QHBoxLayout;
    auto* icon = new SymbolView(symbol, 11, this);
    icon->setTone(Theme::Tone::secondary);
    icon->setFixedWidth(16);
    icon->setAccessibleName(label);
    layout->addWidget(icon);
    layout->addWidget(new Label(label, Theme::callout(), Theme::Tone::secondary, this));
    layout->addStretch(1);
    *value = new Label(QString(), Theme::callout(QFont::Medium), Theme::Tone::primary, this);
    layout->addWidget(*value);
    return layout;
}

QWidget* ModelCard::buildActions()
{
    // Pages are added as downloading, installed, then not installed. refresh selects them by index
    // 0, 1 and 2, so this order and those indices must stay in step.
    m_actions = new QStackedWidget(this);

    // Downloading
    auto* downloading = new QWidget(m_actions);
    auto* progressColumn = new QVBoxLayout(downloading);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(4);
    m_progress = new QProgressBar(downloading);
    m_progress->setRange(0, progressSteps);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(8);
    Theme::tint(m_progress);
    m_progressLabel = new Label(QString(), Theme::caption(), Theme::Tone::secondary, downloading);
    progressColumn->addWidget(m_progress);
    progressColumn->addWidget(m_progressLabel);
    m_actions->addWidget(downloading);

    // Installed
    auto* installed = new QWidget(m_actions);
    auto* installedRow = new QHBoxLayout(installed);
    installedRow->setContentsMargins(0, 0, 0, 0);
    m_loadStatus = new QWidget(installed);
    auto* statusRow = new QHBoxLayout(m_loadStatus);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(5);
    auto* check = new SymbolView(QStringLiteral("checkmark.circle.fill"), 13, m_loadStatus);
    check->setColor(Theme::whisper());
    m_loadLabel = new Label(QString(), Theme::callout(), Theme::Tone::primary, m_loadStatus);
    m_loadLabel->setColor(Theme::whisper());
    check->setAccessibleName(QStringLiteral("Selected"));
    statusRow->addWidget(check);
    statusRow->addWidget(m_loadLabel);
    m_use = new QPushButton(QStringLiteral("Use this model"), installed);
    m_use->setAccessibleName(m_use->text());
    m_use->setAccessibleDescription(m_model.name);
    // Turning off auto-default keeps the button from becoming the default when it takes focus
    // inside a dialog.
    m_use->setAutoDefault(false);
    Kit::makeProminent(m_use);
    connect(m_use, &QPushButton::clicked, this, &ModelCard::useModel);
    m_delete = new QToolButton(installed);
    m_delete->setAutoRaise(true);
    m_delete->setToolTip(QStringLiteral("Delete download"));
    m_delete->setAccessibleName(QStringLiteral("Delete download"));
    m_delete->setAccessibleDescription(m_model.name);
    connect(m_delete, &QToolButton::clicked, this, &ModelCard::confirmDelete);
    installedRow->addWidget(m_loadStatus);
    installedRow->addWidget(m_use);
    installedRow->addStretch(1);
    installedRow->addWidget(m_delete);
    m_actions->addWidget(installed);

    // Not installed
    auto* notInstalled = new QWidget(m_actions);
    auto* downloadRow = new QHBoxLayout(notInstalled);
    downloadRow->setContentsMargins(0, 0, 0, 0);
    m_download = new QPushButton(QStringLiteral("Download"), notInstalled);
    m_download->setAccessibleName(QStringLiteral("Download"));
    m_download->setAccessibleDescription(m_model.name);
    m_download->setAutoDefault(false);
    connect(m_download, &QPushButton::clicked, this, &ModelCard::download);
    downloadRow->addWidget(m_download);
    downloadRow->addStretch(1);
    m_actions->addWidget(notInstalled);

    return m_actions;
}

// The button symbols follow light and dark.
void ModelCard::tintIcons()
{
    m_delete->setIcon(tinted(QStringLiteral("trash"), Theme::secondary(palette()), 14));
    m_download->setIcon(tinted(QStringLiteral("arrow.down.circle"), Theme::accent(), 14));
}

void ModelCard::changeEvent(QEvent* event)
{
    Card::changeEvent(event);
    // The m_delete check skips tinting for palette changes that arrive before buildActions has
    // created the buttons.
    if (event->type() == QEvent::PaletteChange && m_delete) tintIcons();
}

QString ModelCard::progressText(double fraction)
{
    // Below 2% a starting message replaces the percentage. Above that the percentage is floored,
    // so 0.999 reads 99% and only 1.0 reads 100%.
    if (fraction < 0.02) return QStringLiteral("Starting download");
    const int percent = int(std::floor(std::clamp(fraction, 0.0, 1.0) * 100.0));
    return QStringLiteral("Downloading %1%").arg(percent);
}

QString ModelCard::loadText(const SpeechEngine::LoadState& state)
{
    // Ready and idle both fall through to "In use". refresh only makes this status visible for the
    // selected model.
    switch (state.kind) {
    case SpeechEngine::LoadState::Kind::loading: return QStringLiteral("Loading");
    case SpeechEngine::LoadState::Kind::failed: return QStringLiteral("Failed to load");
    case SpeechEngine::LoadState::Kind::ready:
    case SpeechEngine::LoadState::Kind::idle: break;
    }
    return QStringLiteral("In use");
}

QString ModelCard::languagesText(const SpeechModel& model)
{
    // Multilingual models show a language count chosen by engine family; all other models show
    // English.
    if (!model.multilingual) return QStringLiteral("English");
    return model.engine == SpeechModel::Engine::parakeet ? QStringLiteral("25") : QStringLiteral("99");
}

ModelCard::Action ModelCard::action() const
{
    // An entry in downloads takes precedence over installed, so a model being fetched again shows
    // progress rather than the Use button.
    if (m_env.engine && m_env.engine->downloads().contains(m_model.id)) return Action::downloading;
    if (m_env.engine && m_env.engine->installed().contains(m_model.id)) return Action::installed;
    return Action::download;
}

void ModelCard::refresh()
{
    const bool selected = m_env.prefs && m_env.prefs->modelID() == m_model.id;
    const bool installed = m_env.engine && m_env.engine->installed().contains(m_model.id);
    // Active needs both selection and installation, so a selected model whose files are gone is
    // neither highlighted nor labelled Active.
    const bool active = selected && installed;

    setHighlighted(active);
    if (active) {
        m_pill->setText(QStringLiteral("Active"));
        m_pill->setFilled(true);
    } else if (m_model.recommended) {
        m_pill->setText(QStringLiteral("Recommended"));
        m_pill->setFilled(false);
    }
    m_pill->setAccessibleName(m_pill->text());
    // When the model is neither active nor recommended, the pill keeps its old text but is hidden
    // here.
    m_pill->setVisible(active || m_model.recommended);

    const std::optional<QString> size = m_env.engine ? m_env.engine->sizeOnDisk(m_model) : std::nullopt;
    // The engine's size on disk wins. The model's listed size is the fallback when there is no
    // engine or it reports no size.
    m_size->setText(size.value_or(m_model.size));

    switch (action()) {
    case Action::downloading: {
        // The engine is non-null here because action() only returns downloading when it exists;
        // the same holds for the installed case below.
        const double fraction = m_env.engine->downloads().value(m_model.id);
        m_progress->setValue(int(std::clamp(fraction, 0.0, 1.0) * progressSteps));
        m_progressLabel->setText(progressText(fraction));
        m_progress->setAccessibleName(m_progressLabel->text());
        m_actions->setCurrentIndex(0);
        break;
    }
    case Action::installed:
        // A selected model shows its load status in place of the Use button, and an unselected one
        // shows the button instead.
        m_loadStatus->setVisible(selected);
        m_use->setVisible(!selected);
        m_loadLabel->setText(loadText(m_env.engine->loadState()));
        m_actions->setCurrentIndex(1);
        break;
    case Action::download: m_actions->setCurrentIndex(2); break;
    }
}

void ModelCard::download()
{
    // The downloads manager is preferred; the engine is asked directly only when there is no
    // manager.
    if (m_env.downloads) m_env.downloads->start(m_model);
    else if (m_env.engine) m_env.engine->download(m_model);
}

void ModelCard::useModel()
{
    if (m_env.prefs) m_env.prefs->setModelID(m_model.id);
    if (m_env.state) m_env.state->warmUp();
}

void ModelCard::confirmDelete()
{
    // While m_confirmation is set, further clicks open no second box.
    if (m_confirmation) return;
    const bool selected = m_env.prefs && m_env.prefs->modelID() == m_model.id;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Delete %1?").arg(m_model.name),
                                QStringLiteral("Delete %1?").arg(m_model.name), QMessageBox::NoButton, window());
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(selected
                                ? QStringLiteral("Dictation stops working until you download it again or pick another model.")
                                : QStringLiteral("You can download it again any time."));
    QPushButton* remove = box->addButton(QStringLiteral("Delete download"), QMessageBox::DestructiveRole);
    remove->setAccessibleName(remove->text());
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    // Removing '&' drops the mnemonic marker from the button's accessible name.
    cancel->setAccessibleName(cancel->text().remove(QLatin1Char('&')));
    // Return keeps the download.
    remove->setAutoDefault(false);
    // Cancel is both the default and the escape button, so Return and Escape both keep the
    // download.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The box is window-modal and opened with open(), so this call returns at once and the answer
    // arrives through buttonClicked.
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself once closed, so nothing else has to free it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAccessibleName(box->text());
    // The lambda captures a copy of the model and a guarded engine pointer. Deletion therefore
    // reads no card members, and it is skipped once the engine has been destroyed.
    const SpeechModel model = m_model;
    QPointer<SpeechEngine> engine = m_env.engine;
    connect(box, &QMessageBox::buttonClicked, this, [engine, model, remove](QAbstractButton* clicked) {
        // Only the Delete button triggers deletion; Cancel or closing the box does nothing.
        if (clicked == remove && engine) engine->deleteModel(model);
    });
    m_confirmation = box;
    box->open();
}
