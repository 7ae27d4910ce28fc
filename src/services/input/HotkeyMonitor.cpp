#include "services/input/HotkeyMonitor.h"

PhysicalKey physicalKey(HotkeyChoice key)
{
    switch (key) {
    case HotkeyChoice::rightOption: return PhysicalKey::rightAlt;
    case HotkeyChoice::rightCommand: return PhysicalKey::rightSuper;
    case HotkeyChoice::rightControl: return PhysicalKey::rightCtrl;
    case HotkeyChoice::fn: return PhysicalKey::fn;
    }
    return PhysicalKey::rightAlt;
}

namespace {
bool isModifier(PhysicalKey key)
{
    switch (key) {
    case PhysicalKey::rightAlt:
    case PhysicalKey::rightSuper:
    case PhysicalKey::rightCtrl:
    case PhysicalKey::fn:
    case PhysicalKey::shift:
    case PhysicalKey::otherModifier: return true;
    case PhysicalKey::escape:
    case PhysicalKey::other: return false;
    }
    return false;
}
}  // namespace

HotkeyMonitor::HotkeyMonitor(QObject* parent) : HotkeyMonitor(createKeyEventSource(), parent) {}

HotkeyMonitor::HotkeyMonitor(std::unique_ptr<KeyEventSource> source, QObject* parent)
    : QObject(parent), m_source(std::move(source))
{
    connect(m_source.get(), &KeyEventSource::keyChanged, this, &HotkeyMonitor::handle);
}

HotkeyMonitor::~HotkeyMonitor() = default;

void HotkeyMonitor::setKey(HotkeyChoice key)
{
    if (key == m_key) return;
    m_key = key;
    // The old key's release will not be seen as the dictation key's any more.
    m_keyIsDown = false;
    emit keyChanged(key);
}

// The source's start replaces a watch already running.
bool HotkeyMonitor::start() { return m_source->start(); }

void HotkeyMonitor::stop() { m_source->stop(); }

bool HotkeyMonitor::isWatching() const { return m_source->isWatching(); }

bool HotkeyMonitor::recording() const { return m_isRecording && m_isRecording(); }

void HotkeyMonitor::deliver(Event event)
{
    if (m_onEvent) m_onEvent(event);
}

void HotkeyMonitor::handle(const KeyEvent& event)
{
    if (event.key == physicalKey(m_key)) {
        if (event.down == m_keyIsDown) return;  // a repeat, or a release never pressed
        m_keyIsDown = event.down;
        if (event.down) press(event);
        else release(event);
        return;
    }
    if (event.down && !isModifier(event.key)) handleOtherKey(event);
}

void HotkeyMonitor::handleOtherKey(const KeyEvent& event)
{
    if (!recording()) return;
    if (event.key == PhysicalKey::escape || m_keyIsDown) {
        m_handsFree = false;
        deliver(Event::cancel());
    }
    // Ordinary typing during a hands-free recording does not affect it.
}

void HotkeyMonitor::press(const KeyEvent& event)
{
    if (m_handsFree && recording()) {
        m_handsFree = false;
        m_source->breakLoneModifier();
        deliver(Event::stop());
        return;
    }
    m_handsFree = false;
    m_pressedAtMs = event.timeMs;
    deliver(Event::start(event.shiftHeld));
    // The key is watched, not grabbed: the application in front sees it too,
    // and must not take its release for a lone press of its own.
    if (recording()) m_source->breakLoneModifier();
}

void HotkeyMonitor::release(const KeyEvent& event)
{
    if (!recording() || m_handsFree) return;
    if (event.timeMs - m_pressedAtMs < tapThresholdMs) {
        m_handsFree = true;
        return;
    }
    deliver(Event::stop());
}

#include "moc_HotkeyMonitor.cpp"
