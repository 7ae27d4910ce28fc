#pragma once

#include "platform/KeyEventSource.h"
#include "platform/x11/XDisplay.h"

#include <QSocketNotifier>
#include <array>
#include <bitset>

// Key events of the whole X11 desktop: XInput 2.2 raw key events of the master
// keyboards, selected on the root window of a private connection that a socket
// notifier reads on the GUI thread. Raw events carry no modifier state, so the
// held keys are kept here, seeded with XQueryKeymap when watching begins.
class X11KeyEventSource : public KeyEventSource {
    Q_OBJECT
public:
    using KeyEventSource::KeyEventSource;
    ~X11KeyEventSource() override;

    bool start() override;
    void stop() override;
    bool isWatching() const override { return m_display != nullptr; }
    void breakLoneModifier() override;

private:
    void readEvents();
    void handleRawKey(int keycode, unsigned long serverTime, bool down);
    void loadKeymap();
    qint64 extendTime(unsigned long serverTime);

    XDisplayPtr m_display;
    std::unique_ptr<QSocketNotifier> m_notifier;
    int m_xiOpcode = 0;
    int m_xkbEventBase = 0;
    std::array<PhysicalKey, 256> m_keys{};
    int m_neutralKey = 0;  // a keycode with no symbols and no modifier role; 0 when none
    bool m_keymapLoaded = false;
    std::bitset<256> m_held;
    bool m_haveTime = false;
    unsigned long m_lastServerTime = 0;
    qint64 m_timeMs = 0;
};
