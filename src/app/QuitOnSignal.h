#pragma once

// Ends the event loop in order (so that aboutToQuit runs) when the process is
// asked to stop with SIGTERM, SIGINT or SIGHUP, as the desktop does when the
// session ends. Call install() once, right after the application object is
// made, and run the loop with exec(): a stop asked for while the program
// starts then ends it once its loop runs.
namespace QuitOnSignal {
void install();
// QCoreApplication::exec(), knowing from its first round of events on that
// the application's loop runs.
int exec();
}
