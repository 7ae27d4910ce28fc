/*
 * Builds the AI cleanup card and keeps it in step with Preferences: the picker and fields write to
 * Preferences only on user action, and Preferences' change signals come back through refresh(),
 * which sets every control from the stored settings, the key in memory and the test state. The API
 * key lives only in m_apiKey and the keyring; loadKey() reads it and keyEdited() writes it, each
 * as a job on one shared single-thread pool whose reply is posted to the GUI thread. Edit counts
 * and the provider at the time of asking decide whether a reply may still change the card.
 */
#include "ui/personalize/AICleanupCard.h"

#include "app/Preferences.h"
#include "model/Mode.h"
#include "services/system/Keychain.h"
#include "ui/kit/FittedLabel.h"
#include "ui/kit/Pill.h"
#include "ui/kit/Symbols.h"
#include "ui/kit/Theme.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {
// One keyring call at a time, in the order asked, so a read after an edit sees it.
// Shared by every card: a write asked for by a page that is gone still runs.
QThreadPool& keyringQueue()
{
    // With one worker thread, the jobs run one after another in the order they were started; an
    // expiry timeout of -1 keeps that thread alive between calls. The pool is never deleted, so
    // queued jobs outlive any card.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

}  // namespace

// The default key store forwards straight to Keychain's read and set functions.
AICleanupCard::KeyStore AICleanupCard::keychainStore() { return {Keychain::read, Keychain::set}; }

// Gives the server field's placeholder; providers without a case here get an empty placeholder.
QString AICleanupCard::defaultServer(AIProvider provider)
{
    switch (provider) {
    case AIProvider::ollama: return QStringLiteral("http://127.0.0.1:11434");
    case AIProvider::openai: return QStringLiteral("https://api.openai.com/v1");
    default: return {};
    }
}

AICleanupCard::AICleanupCard(Preferences* prefs, QWidget* parent) : AICleanupCard(prefs, keychainStore(), parent) {}

// m_shownProvider starts at the stored provider, so providerChanged() can later tell which
// provider the field was showing.
AICleanupCard::AICleanupCard(Preferences* prefs, KeyStore keys, QWidget* parent)
    : QWidget(parent), m_prefs(prefs), m_keys(std::move(keys)), m_shownProvider(prefs->aiProvider())
{
    setAccessibleName(QStringLiteral("AI cleanup"));
    build();
    // A provider change goes through providerChanged() to reload the key; model and server changes
    // need only a redraw.
    connect(m_prefs, &Preferences::aiProviderChanged, this, &AICleanupCard::providerChanged);
    connect(m_prefs, &Preferences::aiModelChanged, this, &AICleanupCard::refresh);
    connect(m_prefs, &Preferences::aiBaseURLChanged, this, &AICleanupCard::refresh);
    // The first refresh() sets the controls from Preferences; loadKey() then starts the keyring
    // read for the stored provider.
    refresh();
    loadKey();
}

void AICleanupCard::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* symbol = new SymbolView(QStringLiteral("wand.and.stars"), 16, this);
    symbol->setColor(Theme::accent());
    header->addWidget(symbol);
    header->addWidget(new Label(QStringLiteral("AI cleanup"), Theme::headline(), Theme::Tone::primary, this));
    header->addStretch(1);
    m_pill = new Pill({}, Theme::secondary(), false, this);
    header->addWidget(m_pill);
    column->addLayout(header);

    auto* about = new Label(QStringLiteral("Optional. Polished, Email, Message, Notes and Developer modes pass your "
                                           "transcript through a language model. Only text is sent, never audio. "
                                           "With Ollama it never leaves this computer."),
                            Theme::callout(), Theme::Tone::secondary, this);
    about->setWordWrap(true);
    column->addWidget(about);

    m_provider = new QComboBox(this);
    m_provider->setAccessibleName(QStringLiteral("Provider"));
    // Each item carries the provider's integer value, which refresh() finds with findData and the
    // activated handler turns back into an AIProvider.
    for (AIProvider provider : allCases<AIProvider>()) m_provider->addItem(title(provider), int(provider));
    auto* providerRow = new QHBoxLayout;
    providerRow->addWidget(new Label(QStringLiteral("Provider"), Theme::body(), Theme::Tone::primary, this));
    providerRow->addWidget(m_provider, 1);
    column->addLayout(providerRow);
    // activated fires only on a user choice, not on refresh()'s setCurrentIndex, so redrawing
    // never writes the provider back.
    connect(m_provider, &QComboBox::activated, this, [this](int index) {
        m_prefs->setAiProvider(AIProvider(m_provider->itemData(index).toInt()));
    });

    m_model = new QLineEdit(this);
    m_model->setAccessibleName(QStringLiteral("Model"));
    // textEdited, unlike textChanged, is not emitted by setText, so refresh() filling the field
    // does not loop back into Preferences.
    connect(m_model, &QLineEdit::textEdited, m_prefs, &Preferences::setAiModel);
    column->addWidget(m_model);

    m_server = new QLineEdit(this);
    m_server->setAccessibleName(QStringLiteral("Server"));
    connect(m_server, &QLineEdit::textEdited, m_prefs, &Preferences::setAiBaseURL);
    column->addWidget(m_server);

    m_key = new QLineEdit(this);
    m_key->setEchoMode(QLineEdit::Password);
    m_key->setPlaceholderText(QStringLiteral("API key (kept in your keyring)"));
    m_key->setAccessibleName(QStringLiteral("API key (kept in your keyring)"));
    m_key->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Likewise only typing reaches keyEdited(), so a key that was loaded is never written back to
    // the keyring.
    connect(m_key, &QLineEdit::textEdited, this, &AICleanupCard::keyEdited);
    column->addWidget(m_key);

    m_keyringNote = new Label({}, Theme::callout(), Theme::Tone::secondary, this);
    m_keyringNote->setWordWrap(true);
    m_keyringNote->hide();
    column->addWidget(m_keyringNote);

    m_testRow = new QWidget(this);
    auto* testRow = new QHBoxLayout(m_testRow);
    testRow->setContentsMargins(0, 0, 0, 0);
    m_test = new QPushButton(QStringLiteral("Test"), m_testRow);
    m_test->setAccessibleName(QStringLiteral("Test"));
    connect(m_test, &QPushButton::clicked, this, &AICleanupCard::test);
    m_test->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The button keeps its place at the start of the row, with or without a result beside it.
    testRow->addWidget(m_test, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_result = new FittedLabel({}, Theme::callout(), Theme::Tone::secondary, m_testRow);
    m_result->setMaximumLines(2);
    testRow->addWidget(m_result, 1, Qt::AlignVCenter);
    column->addWidget(m_testRow);
}

AIPolisher AICleanupCard::polisher() const
{
    AIPolisher polisher;
    polisher.provider = m_prefs->aiProvider();
    polisher.baseURL = m_prefs->aiBaseURL();
    const QString model = m_prefs->aiModel();
    polisher.model = model.isEmpty() ? Preferences::defaultModel(polisher.provider) : model;
    // The key goes in only for providers that take one, and not after the keyring refused it,
    // matching what a dictation would use.
    if (takesAPIKey(polisher.provider) && !m_keyRefused) polisher.apiKey = m_apiKey;
    return polisher;
}

void AICleanupCard::refresh()
{
    const AIProvider provider = m_prefs->aiProvider();
    const bool on = provider != AIProvider::none;
    // Readiness is taken from polisher(), so it reflects a refused key the same way a dictation
    // would.
    const bool configured = polisher().isConfigured();

    if (!on) {
        m_pill->setText(QStringLiteral("Off"));
        m_pill->setColor(Theme::secondary());
    } else if (configured) {
        m_pill->setText(QStringLiteral("On"));
        m_pill->setColor(Theme::whisper());
    } else {
        m_pill->setText(QStringLiteral("Needs setup"));
        m_pill->setColor(Theme::secondary());
    }
    m_pill->setAccessibleName(QStringLiteral("AI cleanup: ") + m_pill->text());

    const int index = m_provider->findData(int(provider));
    if (m_provider->currentIndex() != index) m_provider->setCurrentIndex(index);

    m_model->setVisible(on);
    m_model->setPlaceholderText(Preferences::defaultModel(provider));
    // Fields are rewritten only when their text differs, because setText moves the cursor to the
    // end and would disturb text the user is typing.
    if (m_model->text() != m_prefs->aiModel()) m_model->setText(m_prefs->aiModel());

    // Anthropic gets no server field; the other enabled providers show one, with the provider's
    // default server as placeholder.
    m_server->setVisible(on && provider != AIProvider::anthropic);
    m_server->setPlaceholderText(defaultServer(provider));
    if (m_server->text() != m_prefs->aiBaseURL()) m_server->setText(m_prefs->aiBaseURL());

    m_key->setVisible(takesAPIKey(provider));
    if (m_key->text() != m_apiKey) m_key->setText(m_apiKey);
    m_keyringNote->setVisible(takesAPIKey(provider) && !m_keyringNote->text().isEmpty());

    m_testRow->setVisible(on);
    m_test->setText(m_testing ? QStringLiteral("Testing…") : QStringLiteral("Test"));
    m_test->setAccessibleName(m_test->text());
    // Test stays off while a test runs and while polisher() is not configured.
    m_test->setEnabled(!m_testing && configured);
    m_result->setText(m_testResult.value_or(QString()));
    m_result->setVisible(m_testResult.has_value());
}

void AICleanupCard::setNote(const QString& text)
{
    m_keyringNote->setText(text);
    // Same rule refresh() uses: the note shows only with text and only for a provider that takes a
    // key.
    m_keyringNote->setVisible(!text.isEmpty() && takesAPIKey(m_prefs->aiProvider()));
}

void AICleanupCard::loadKey()
{
    const AIProvider provider = m_prefs->aiProvider();
    // The previous provider's key, refusal and note are dropped first, so none of them shows while
    // the new read runs.
    m_apiKey.clear();
    m_keyRefused = false;
    setNote({});
    // Providers without a key need no read; the card is redrawn and listeners are told at once.
    if (!takesAPIKey(provider)) {
        refresh();
        emit readinessChanged();
        return;
    }
    const QString account = Keychain::apiKeyAccount(provider);
    // The edit count at the start lets the reply tell whether the user typed while the read was
    // running.
    const quint64 editsAtStart = m_editCount;
    // m_loading drives keyLoading(); m_pending counts every keyring job, reads and writes, for
    // keyringIdle().
    ++m_loading;
    ++m_pending;
    refresh();
    emit readinessChanged();
    // The job may finish after the card is destroyed; the QPointer is null then and the reply does
    // nothing.
    QPointer<AICleanupCard> self(this);
    // The read function is copied into the job so the worker thread never touches the card.
    auto read = m_keys.read;
    keyringQueue().start([self, read, account, provider, editsAtStart] {
        const std::optional<QString> key = read(account);
        // Posting to qApp runs the reply on the GUI thread, where the card's members and signals
        // may be used.
        QMetaObject::invokeMethod(qApp, [self, key, provider, editsAtStart] {
            if (!self) return;
            --self->m_loading;
            --self->m_pending;
            // Stale: the provider changed or the user typed since the read began.
            if (self->m_prefs->aiProvider() == provider && self->m_editCount == editsAtStart) {
                if (key) {
                    self->m_apiKey = *key;
                } else {
                    // A failed read leaves m_apiKey empty and says so; nothing is written, so the
                    // stored key stays as it was.
                    self->setNote(QStringLiteral("Couldn't read the keyring, so the stored key isn't shown. A key "
                                                 "typed here replaces it."));
                }
                self->refresh();
                emit self->readinessChanged();
            }
            if (self->m_pending == 0) emit self->keyringIdle();
        }, Qt::QueuedConnection);
    });
}

void AICleanupCard::keyEdited(const QString& text)
{
    const AIProvider provider = m_prefs->aiProvider();
    if (!takesAPIKey(provider)) return;
    // Raising the count makes any read already under way drop its result.
    ++m_editCount;
    m_apiKey = text;
    const quint64 edit = m_editCount;
    const QString account = Keychain::apiKeyAccount(provider);
    ++m_pending;
    QPointer<AICleanupCard> self(this);
    auto write = m_keys.write;
    // Each edit queues its own write; since the pool runs one job at a time, the last write queued
    // is the last one done.
    keyringQueue().start([self, write, text, account, edit, provider] {
        const bool stored = write(text, account);
        QMetaObject::invokeMethod(qApp, [self, stored, edit, provider] {
            if (!self) return;
            --self->m_pending;
            // Only the newest edit of the provider shown tells what the keyring holds now.
            if (edit == self->m_editCount && self->m_prefs->aiProvider() == provider) {
                // A failed write of an empty key is not counted as refused.
                self->m_keyRefused = !stored && !self->m_apiKey.isEmpty();
                self->setNote(stored ? QString()
                                     : QStringLiteral("The keyring didn't take the key, so it isn't stored. "
                                                      "Dictations in AI modes are pasted without the rewrite "
                                                      "until a keyring takes it."));
                self->refresh();
                emit self->readinessChanged();
            }
            if (self->m_pending == 0) emit self->keyringIdle();
        }, Qt::QueuedConnection);
    });
    // The card redraws with the typed key before its write finishes.
    refresh();
    emit readinessChanged();
}

void AICleanupCard::providerChanged()
{
    const AIProvider now = m_prefs->aiProvider();
    // A signal that leaves the provider as shown does nothing, so the key is not reloaded twice.
    if (now == m_shownProvider) return;
    const AIProvider before = m_shownProvider;
    m_shownProvider = now;
    // Preferences is told the old and new provider before the new provider's key is read.
    m_prefs->providerChanged(before, now);
    // A test result from the previous provider is dropped.
    m_testResult.reset();
    loadKey();
}

void AICleanupCard::test()
{
    // A second click while testing is ignored, and so is one before the settings are complete.
    if (m_testing) return;
    const AIPolisher polisher = this->polisher();
    if (!polisher.isConfigured()) return;
    m_testing = true;
    m_testResult.reset();
    refresh();
    // The sample is rewritten with the built-in mode whose id is "polished", or with the fallback
    // mode when none has it.
    const Mode* polished = &Mode::fallback();
    for (const Mode& mode : Mode::builtIns())
        if (mode.id == QLatin1String("polished")) polished = &mode;
    AIReply* reply = polisher.polish(sampleText, *polished, {});
    // The card is the connection's context, so a reply finishing after the card is gone is not
    // delivered.
    connect(reply, &AIReply::finished, this, [this](const AIPolisher::Result& result) {
        m_testing = false;
        // Success shows the rewrite in quotes; failure shows the error's description.
        m_testResult = result.ok() ? QStringLiteral("Works: “") + result.text + QStringLiteral("”")
                                   : result.error->description();
        refresh();
    });
}
