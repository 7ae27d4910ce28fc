/*
 * Returns the version text that the build defines as TOVRIN_VERSION.
 */
#include "app/BuildInfo.h"

QString BuildInfo::version() { return QStringLiteral(TOVRIN_VERSION); }
