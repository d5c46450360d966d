#pragma once
// What the artifact pages (web views) need of the process. The pages' web module
// (Torvane.Runs.Web) is not linked in like the app's other QML modules: it carries Qt WebEngine
// (Chromium, tens of megabytes), which the process maps only when the first page opens, so an
// engine loads it from disk, from the qml/ folder beside the program's folder (build/qml for
// build/bin/Torvane, and for the tests and benchmarks beside it).

class QQmlEngine;

namespace torvane::runs::ArtifactPages {

// Chooses how the views draw; call before the application object is made. The views are plain
// 2D: Qt Quick's software renderer draws them without starting an OpenGL stack, which on a
// desktop without a GPU (a software OpenGL) more than quadruples the time to the first frame and
// doubles the memory; the web engine then draws its pages in software too. QT_QUICK_BACKEND
// still chooses another renderer; for an OpenGL one the application object makes the shared
// OpenGL context through which a web engine started late hands its pages to the views.
void chooseRenderer();

// Lets `engine` open pages: it finds the web module, and a web engine started late finds what
// it expects of the process. Call after the application object is made.
void prepare(QQmlEngine& engine);

} // namespace torvane::runs::ArtifactPages
