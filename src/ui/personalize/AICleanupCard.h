#pragma once

#include "model/AIProvider.h"
#include "services/ai/AIPolisher.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class FittedLabel;
class Label;
class Pill;
class Preferences;
class QComboBox;
class QLineEdit;
class QPushButton;

// The AI cleanup block of the Modes page: provider, model, server, API key and
// a test rewrite of a sample sentence.
//
// The key field mirrors the provider's key in the keyring. The keyring is read
// and written off the GUI thread, one call at a time in the order asked. A key
// is written only when the user edits the field, never because a value was
// loaded or the provider changed; a read that fails leaves the stored key alone
// (the field stays empty and says so). The field is masked.
class AICleanupCard : public QWidget {
    Q_OBJECT
public:
    // How the card reaches the keyring; tests may put a stand-in in front.
    struct KeyStore {
        std::function<std::optional<QString>(const QString& account)> read;  // nothing: the read failed
        std::function<bool(const QString& text, const QString& account)> write;
    };
    static KeyStore keychainStore();

    static inline const QString sampleText = QStringLiteral("um so this is uh a test of the the cleanup");

    explicit AICleanupCard(Preferences* prefs, QWidget* parent = nullptr);
    AICleanupCard(Preferences* prefs, KeyStore keys, QWidget* parent = nullptr);

    // Reads the chosen provider's key into the field (asynchronously).
    void loadKey();
    // Runs the sample rewrite.
    void test();

    QString apiKey() const { return m_apiKey; }
    std::optional<QString> testResult() const { return m_testResult; }
    bool testing() const { return m_testing; }
    bool keyLoading() const { return m_loading > 0; }
    // The settings with the key in the field, as a rewrite would use them: a
    // key the keyring refused is not stored, so a dictation would go without it.
    AIPolisher polisher() const;

    Pill* statusPill() const { return m_pill; }
    QComboBox* providerPicker() const { return m_provider; }
    QLineEdit* modelField() const { return m_model; }
    QLineEdit* serverField() const { return m_server; }
    QLineEdit* keyField() const { return m_key; }
    QPushButton* testButton() const { return m_test; }
    FittedLabel* resultLabel() const { return m_result; }
    Label* keyringNote() const { return m_keyringNote; }

    static QString defaultServer(AIProvider provider);

signals:
    // The key read or written, or the provider, changed what polisher() gives.
    void readinessChanged();
    // A keyring call this card asked for has finished (for tests).
    void keyringIdle();

private:
    void build();
    void providerChanged();
    void keyEdited(const QString& text);
    void refresh();
    void setNote(const QString& text);

    Preferences* m_prefs;
    KeyStore m_keys;
    AIProvider m_shownProvider;
    QString m_apiKey;
    std::optional<QString> m_testResult;
    bool m_testing = false;
    int m_loading = 0;       // reads under way
    int m_pending = 0;       // keyring calls under way
    quint64 m_editCount = 0;  // user edits so far; a read started before an edit is dropped
    bool m_keyRefused = false;  // the keyring did not take the key in the field

    Pill* m_pill = nullptr;
    QComboBox* m_provider = nullptr;
    QWidget* m_modelRow = nullptr;
    QLineEdit* m_model = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_key = nullptr;
    Label* m_keyringNote = nullptr;
    QWidget* m_testRow = nullptr;
    QPushButton* m_test = nullptr;
    FittedLabel* m_result = nullptr;
};
