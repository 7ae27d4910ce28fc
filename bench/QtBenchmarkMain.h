#pragma once

#include <QCoreApplication>
#include <benchmark/benchmark.h>

// A benchmark main for code that needs a Qt application object (timers, signals, settings).
#define TOVRIN_QT_BENCHMARK_MAIN()                  \
    int main(int argc, char** argv)                 \
    {                                               \
        QCoreApplication app(argc, argv);           \
        benchmark::Initialize(&argc, argv);         \
        benchmark::RunSpecifiedBenchmarks();        \
        benchmark::Shutdown();                      \
        return 0;                                   \
    }
