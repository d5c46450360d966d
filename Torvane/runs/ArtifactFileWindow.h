#pragma once
// A local web page in a window of its own, one window a file: opening a file whose window shows
// brings that window forward without reloading; a closed window is released at once (its page
// and renderer with it), so opening the file again makes a new one. A file whose folder is "/"
// or the user's home is refused: the page could read everything below it.
//
// GUI thread only.

#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <map>

class QQmlEngine;

namespace torvane::runs {

class ArtifactFileWindow {
public:
    enum class Outcome { opened, broughtForward, refused };

    // Shows the local file `url` in its window, made through `engine`.
    static Outcome open(QQmlEngine& engine, const QUrl& url);
    // The window of a file, if one is open.
    static QQuickWindow* window(const QUrl& url);
    // How many file windows are open.
    static std::size_t count();
    // Closes them all (the app's end, tests).
    static void closeAll();

private:
    static std::map<QString, QPointer<QQuickWindow>>& windows();
};

} // namespace torvane::runs
