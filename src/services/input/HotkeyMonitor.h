#pragma once

// The input subsystem: the dictation key's gestures (this file), the text
// inserter that pastes into the application in front, and the clipboard
// snapshot it restores. Uses the model and platform layers only.

#include "model/HotkeyChoice.h"
#include "platform/KeyEventSource.h"

#include <QObject>
#include <functional>
#include <limits>
#include <memory>

// Watches the dictation key of the whole desktop and turns its gestures into
// three events for the controller:
//   hold the key       start(command) on the press, stop on the release;
//   tap (< 0.35 s)     start on the press, nothing on the release: the recording
//                      goes on hands-free until the next press, which delivers stop;
//   Shift held at the press: start(command = true);
//   Escape while recording, or any other key while the dictation key is held: cancel.
// Modifier keys other than the dictation key are never looked at. Once a press
// has started a recording (or ends a hands-free one), the key's coming release
// is kept from reaching the application in front as a lone press (see
// KeyEventSource::breakLoneModifier).
//
// Everything happens on the GUI thread: `onEvent` and `isRecording` are called
// synchronously from the key source's reports.
class HotkeyMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(HotkeyChoice key READ key WRITE setKey NOTIFY keyChanged)
public:
    struct Event {
        enum class Kind { start, stop, cancel };
        Kind kind = Kind::stop;
        bool command = false;  // only for start: Shift was held at the press

        static Event start(bool command) { return {Kind::start, command}; }
        static Event stop() { return {Kind::stop, false}; }
        static Event cancel() { return {Kind::cancel, false}; }
        friend bool operator==(const Event&, const Event&) = default;
    };

    static constexpr qint64 tapThresholdMs = 350;

    // Watches the session's keys (XInput 2 on X11).
    explicit HotkeyMonitor(QObject* parent = nullptr);
    // Watches the given source (tests).
    explicit HotkeyMonitor(std::unique_ptr<KeyEventSource> source, QObject* parent = nullptr);
    ~HotkeyMonitor() override;

    // The watched key; rightOption until set. A change applies from the next press.
    HotkeyChoice key() const { return m_key; }
    void setKey(HotkeyChoice key);

    // Receives the events; until set, events are dropped.
    void setOnEvent(std::function<void(Event)> onEvent) { m_onEvent = std::move(onEvent); }
    // Answers whether the controller is recording; answers false until set.
    void setIsRecording(std::function<bool()> isRecording) { m_isRecording = std::move(isRecording); }

    // Starts (or restarts) watching the desktop's keys; false when they cannot
    // be watched (no keyboard access). Call again when keyboard access changes.
    bool start();
    // Stops watching. Safe to call when not watching.
    void stop();
    bool isWatching() const;

signals:
    void keyChanged(HotkeyChoice key);

private:
    void handle(const KeyEvent& event);
    void handleOtherKey(const KeyEvent& event);
    void press(const KeyEvent& event);
    void release(const KeyEvent& event);
    bool recording() const;
    void deliver(Event event);

    std::unique_ptr<KeyEventSource> m_source;
    HotkeyChoice m_key = HotkeyChoice::rightOption;
    std::function<void(Event)> m_onEvent;
    std::function<bool()> m_isRecording;
    bool m_keyIsDown = false;
    qint64 m_pressedAtMs = std::numeric_limits<qint64>::min() / 2;
    bool m_handsFree = false;
};

// The physical key that a dictation-key choice stands for.
PhysicalKey physicalKey(HotkeyChoice key);
