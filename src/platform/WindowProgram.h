#pragma once

#include <QString>
#include <QtGlobal>

// The file name of the program that made a window ("st"), from its process
// (_NET_WM_PID) when the window says it runs on this computer
// (WM_CLIENT_MACHINE): empty for another computer's window, a window that does
// not say, and a process that is gone or not ours to look at. Both come from
// the window's program: the pid is only ever used as a number.
QString windowProgram(qint64 pid, const QString& clientMachine);
