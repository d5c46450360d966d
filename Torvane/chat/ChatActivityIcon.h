#pragma once
// The picture in front of a step of the agent's activity: the icon of the app the step worked
// in, found the way the desktop finds it, through the app's desktop entry and the icon theme.
// The step names its app by a desktop-entry id, by the name it shows (matched against the
// running apps), or by the path of a desktop entry; without a picture the step's symbol shows.

#include "platform/desktopapps/DesktopApps.h"
#include "platform/xdg/DesktopEntry.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace torvane::chat {

namespace ChatActivityIcons {

// The desktop entry a step's app names, in this order: the installed entry with that id; the
// first running app whose name equals it ignoring case (its entry, or none and no further running
// app when it has none); else the first of the candidate files that exists: the value itself
// when it is an absolute path, else "<value>.desktop" (not extended again) in each applications
// folder. A result that is no desktop entry gives none. Without a desktop (no display) the
// installed entries are read from the folders and no app counts as running.
std::optional<platform::xdg::DesktopEntry>
entry(const std::string& app, const platform::desktopapps::DesktopApps* desktop,
      const platform::xdg::EnvironmentReader& environment);

// The picture of the step's app; none when the app is absent or not found, or its entry names no
// icon the theme has.
std::optional<std::filesystem::path> iconFile(const std::optional<std::string>& app,
                                              const platform::desktopapps::DesktopApps* desktop,
                                              const platform::xdg::EnvironmentReader& environment);

} // namespace ChatActivityIcons

// The step icon's lookup for the views: `source` is the app icon's file URL, empty while the
// symbol shows. It looks again, clearing the icon first, whenever `app` changes.
class ChatActivityIconSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)

public:
    explicit ChatActivityIconSource(QObject* parent = nullptr);
    ~ChatActivityIconSource() override;

    // The desktop the lookups ask; the real one unless a test sets another (null: none).
    static void setDesktop(std::shared_ptr<const platform::desktopapps::DesktopApps> desktop,
                           platform::xdg::EnvironmentReader environment);

    QString app() const { return app_; }
    void setApp(const QString& app);
    QUrl source() const { return source_; }

signals:
    void appChanged();
    void sourceChanged();

private:
    void setSource(const QUrl& source);

    QString app_;
    QUrl source_;
};

} // namespace torvane::chat
