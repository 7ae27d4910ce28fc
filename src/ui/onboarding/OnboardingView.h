#pragma once

#include "ui/shell/UiEnvironment.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class FrameClock;
class KeyCap;
class Label;
class PermissionCard;
class QComboBox;
class QPushButton;
class QVBoxLayout;
class RecordButton;
class StepDots;
class TryItBox;

// The first-run guide, shown as the main window's sheet: the animated
// welcome, the two permissions, one speech model and a first dictation into
// a box, with step dots, "Back" and the main button below. Its last button
// marks the user as onboarded and emits finished(). Everything done in it
// (a permission, a model download and its selection, the dictation key)
// stays when it closes, whichever way.
//
//     auto* guide = new OnboardingView(env, sheet);
//     connect(guide, &OnboardingView::finished, sheet, &QDialog::accept);
class OnboardingView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 470;
    static constexpr int kStepFadeMs = 200;

    // `reduceMotion` overrides the desktop's setting and `clock` the shared
    // frame clock (tests, the gallery).
    explicit OnboardingView(const UiEnvironment& env, QWidget* parent = nullptr,
                            std::optional<bool> reduceMotion = std::nullopt, FrameClock* clock = nullptr);

    int step() const { return m_step; }
    // Shows a step (values past the last show the last).
    void setStep(int step);

    QWidget* stepView() const { return m_stepView; }
    QPushButton* mainButton() const { return m_main; }
    QPushButton* backButton() const { return m_back; }
    StepDots* dots() const { return m_dots; }

public slots:
    // The main button: the next step, or the end of the guide.
    void goOn();
    void goBack();

signals:
    void finished();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildStep(QWidget* parent);
    QWidget* welcomeStep(QWidget* parent);
    QWidget* permissionsStep(QWidget* parent);
    QWidget* modelStep(QWidget* parent);
    QWidget* tryItStep(QWidget* parent);
    QWidget* tryItByButton(QWidget* view, QVBoxLayout* column);
    void addTryItBox(QWidget* view, QVBoxLayout* column);
    static QWidget* header(const QString& icon, const QString& title, const QString& subtitle, QWidget* parent);
    QWidget* buildFooter();

    void refresh();
    void fadeIn(QWidget* view);
    void syncHotkey();
    void record();
    void refreshRecordButton();

    UiEnvironment m_env;
    bool m_reduceMotion;
    FrameClock* m_clock;
    int m_step = 0;
    QString m_sample;  // the try-it box's text while the guide is open

    QVBoxLayout* m_stepColumn = nullptr;
    QPointer<QWidget> m_stepView;
    StepDots* m_dots = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_main = nullptr;

    // The live pieces of the step shown.
    QPointer<PermissionCard> m_microphone;
    QPointer<PermissionCard> m_keyboard;
    QPointer<Label> m_keyboardNote;
    QPointer<Label> m_modelNote;
    QPointer<KeyCap> m_keyCap;
    QPointer<QComboBox> m_hotkey;
    QPointer<Label> m_altGrNote;  // Right Alt chosen where it is AltGr
    QPointer<TryItBox> m_box;
    QPointer<RecordButton> m_record;  // the try-it step's, in a Wayland session
};
