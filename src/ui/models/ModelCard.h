#pragma once

#include "model/SpeechModel.h"
#include "services/speech/SpeechEngine.h"
#include "ui/kit/Card.h"
#include "ui/shell/UiEnvironment.h"

#include <QMessageBox>
#include <QPointer>

class Label;
class Pill;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;

// One speech model of the catalog as a card: what it is, its size, whether it
// is downloaded, downloading, selected and loaded, and the one action that
// fits: download it, use it, or delete its download (after a confirmation).
// Highlighted while it is the selected and installed model.
//
// Reads and drives env.engine, env.prefs and env.state (warmUp); downloads go
// through env.downloads, so that what follows a finished download happens even
// after the card is gone. Used by the Models pane and the first-run guide:
//
//     auto* card = new ModelCard(model, env, parent);
class ModelCard : public Card {
    Q_OBJECT
public:
    ModelCard(const SpeechModel& model, const UiEnvironment& env, QWidget* parent = nullptr);

    const SpeechModel& model() const { return m_model; }

    // The form of the action area.
    enum class Action { download, downloading, installed };
    Action action() const;

    // The text under a running download's progress bar.
    static QString progressText(double fraction);
    // The text beside the check of the selected model, from the engine's load state.
    static QString loadText(const SpeechEngine::LoadState& state);
    // The "Languages" row's value.
    static QString languagesText(const SpeechModel& model);

    // The delete confirmation while it is shown.
    QMessageBox* confirmation() const { return m_confirmation; }

public slots:
    void download();
    void useModel();
    void confirmDelete();

protected:
    void changeEvent(QEvent* event) override;

private:
    void tintIcons();
    QLayout* row(const QString& symbol, const QString& label, Label** value);
    QWidget* buildActions();
    void refresh();

    SpeechModel m_model;
    UiEnvironment m_env;

    Label* m_name = nullptr;
    Pill* m_pill = nullptr;
    Label* m_size = nullptr;
    QStackedWidget* m_actions = nullptr;
    QProgressBar* m_progress = nullptr;
    Label* m_progressLabel = nullptr;
    QWidget* m_loadStatus = nullptr;
    Label* m_loadLabel = nullptr;
    QPushButton* m_use = nullptr;
    QToolButton* m_delete = nullptr;
    QPushButton* m_download = nullptr;
    QPointer<QMessageBox> m_confirmation;
};
