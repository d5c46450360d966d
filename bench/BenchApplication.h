#pragma once
// The one application object of a benchmark's process, made at the first call under `name`
// (the models under measurement need its event loop); never destroyed, so that no benchmark's
// end races the objects it made.

#include <QCoreApplication>
#include <string>

namespace torvane::bench {

inline QCoreApplication& coreApplication(const char* name) {
    static int argc = 1;
    static std::string shown = name;
    static char* argv[] = {shown.data(), nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

} // namespace torvane::bench
