#include "Torvane/settings/versions/VersionsPages.h"

#include "Torvane/settings/SettingsPages.h"

#include <QUrl>

namespace torvane::settings::versions {

void registerPages() {
    SettingsPages::setDestinationPage(
        QStringLiteral("versions"),
        QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Settings/Versions/VersionsPage.qml")));
}

} // namespace torvane::settings::versions
