#pragma once

// Ends the event loop in order (so that aboutToQuit runs) when the process is
// asked to stop with SIGTERM, SIGINT or SIGHUP, as the desktop does when the
// session ends. Call once, after the application object is made.
namespace QuitOnSignal {
void install();
}
