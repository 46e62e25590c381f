#pragma once

// Qt on the offscreen platform for the benchmarks that make widgets or draw: one application for the
// program, made at the first call.

#include <QCoreApplication>

#include <stdlib.h>

#include <memory>
#include <string>

namespace Benchmarks {

// Makes `Application` (QApplication or QGuiApplication) on the offscreen platform, with `name` as its
// program name, unless the program has an application already.
template <class Application>
void ensureOffscreenApplication(const char* name) {
    static std::unique_ptr<Application> application = [name]() -> std::unique_ptr<Application> {
        if (QCoreApplication::instance()) return nullptr;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static std::string program = name;
        static char* argv[] = {program.data(), nullptr};
        return std::make_unique<Application>(argc, argv);
    }();
}

}  // namespace Benchmarks
