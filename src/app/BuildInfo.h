#pragma once

#include <QString>

// Facts fixed when the program is built.
namespace BuildInfo {
// The program's version, from the build (CMake's project version).
QString version();
}
