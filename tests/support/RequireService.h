#pragma once

#include <QTest>

// A real service a test needs but could not have: under CI that fails the
// test; elsewhere it skips it. `why` says what is missing.
#define TOVRIN_REQUIRE_SERVICE(available, why)                        \
    do {                                                              \
        if (!(available)) {                                           \
            if (qgetenv("CI") == "true") QFAIL(qPrintable(why));      \
            QSKIP(qPrintable(why));                                   \
        }                                                             \
    } while (false)
