#pragma once

#include "support/RequireService.h"

#include <QProcess>
#include <QString>

// A compositing manager on the test's X server while this object lives:
// xcompmgr in its plain mode, which blends windows that have an alpha channel
// and draws no shadows of its own. It is ready once it owns the compositing
// selection; check isRunning() and fail or skip with TOVRIN_REQUIRE_COMPOSITOR.
class TestCompositor {
public:
    TestCompositor();
    // Stops it and waits until the desktop no longer composites.
    ~TestCompositor();
    TestCompositor(const TestCompositor&) = delete;
    TestCompositor& operator=(const TestCompositor&) = delete;

    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }

private:
    QProcess m_process;
    bool m_running = false;
    QString m_error;
};

// Under CI a missing compositor fails the test; elsewhere it skips it.
#define TOVRIN_REQUIRE_COMPOSITOR(compositor) \
    TOVRIN_REQUIRE_SERVICE((compositor).isRunning(), "no compositor: " + (compositor).error())
