#pragma once

#include "ui/shell/ShellStatus.h"
#include "ui/shell/UiEnvironment.h"

#include <QImage>
#include <QMargins>
#include <QWidget>
#include <functional>

class FittedLabel;
class DictateButton;
class MenuRow;
class QComboBox;
class Label;
class QLabel;
class QToolButton;
class StatusDot;

// The small window that opens from the tray icon: the state at a glance, the
// dictate button, the default mode and the speech model, the newest dictation
// with a Copy button, and the commands Open, Check for Updates and Quit.
//
// It opens as a popup and never becomes the active window, so a dictation
// started here goes to the window the user was in; it closes on a click
// elsewhere, on Escape, on each command, and when a recording ends, so the
// text is pasted where the user was.
class TrayWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 320;
    static constexpr int copiedMs = 1400;

    struct Actions {
        std::function<void()> openMainWindow;
        std::function<void()> quit;
    };

    TrayWindow(const UiEnvironment& env, Actions actions, QWidget* parent = nullptr);

    // Shows the window next to `anchor` (the tray icon), or at the pointer
    // when the tray does not say where its icon is, with the panel wholly
    // inside the usable area of that screen at the size it is shown at.
    void popUp(const QRect& anchor);

    QString statusText() const;
    StatusTone statusTone() const;
    DictateButton* dictateButton() const { return m_dictate; }
    QComboBox* modePicker() const { return m_modes; }
    QComboBox* modelPicker() const { return m_models; }
    QWidget* lastDictationCard() const { return m_last; }
    QToolButton* copyButton() const { return m_copy; }
    FittedLabel* lastDictationText() const { return m_lastText; }
    bool copied() const { return m_copied; }
    QList<MenuRow*> commandRows() const;

    // With a compositor the panel has rounded corners and a soft shadow in
    // clear margins around it; without one it is square, opaque to the edge
    // and has no margins. popUp() asks the desktop each time.
    void setComposited(bool composited);
    bool composited() const { return m_composited; }
    static constexpr qreal cornerRadius = 12;
    // The clear margins that hold the shadow: wider below, where it falls.
    static constexpr QMargins shadowMargins{18, 14, 18, 22};

    // The visible panel inside the window: the whole window without a
    // compositor, the window less the shadow margins with one.
    QRect panelRect() const;

    // Where a window of `size` goes beside `anchor` on a screen of `available`
    // area: below or above an icon on a horizontal panel, beside one on a
    // vertical panel, always wholly inside `available` when it fits.
    static QPoint placement(const QRect& anchor, const QSize& size, const QRect& available);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildSettingsCard();
    QWidget* buildLastDictationCard();
    QWidget* buildCommands();

    void refreshStatus();
    void refreshButton();
    void refreshModes();
    void refreshModels();
    void refreshLastDictation();
    void refreshCopyButton();
    void chooseModel(int index);
    void dictate();
    void copyLastDictation();
    void onPhaseChanged();
    void place();

    UiEnvironment m_env;
    Actions m_actions;
    StatusDot* m_dot = nullptr;
    Label* m_status = nullptr;
    DictateButton* m_dictate = nullptr;
    QComboBox* m_modes = nullptr;
    QComboBox* m_models = nullptr;
    QWidget* m_last = nullptr;
    QToolButton* m_copy = nullptr;
    FittedLabel* m_lastText = nullptr;
    Label* m_lastCaption = nullptr;
    QWidget* m_commands = nullptr;
    bool m_copied = false;
    bool m_wasRecording = false;
    QRect m_anchor;
    bool m_composited = false;
    QImage m_shadow;
};
