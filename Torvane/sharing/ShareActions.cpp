#include "Torvane/sharing/ShareActions.h"

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/FeedbackRequests.h"

#include <QJsonObject>
#include <QJsonValue>
#include <boost/json.hpp>

namespace torvane::sharing {

ShareActions* ShareActions::create(QQmlEngine*, QJSEngine*) {
    return new ShareActions;
}

void ShareActions::act(const QString& controlID, const QString& surface,
                       const QVariantMap& properties, QJSValue handler) {
    identity::Properties props;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const auto& v = it.value();
        const auto key = it.key().toStdString();
        if (v.typeId() == QMetaType::Bool) {
            props[key] = v.toBool();
        } else if (v.canConvert<qint64>() && v.typeId() != QMetaType::QString) {
            props[key] = v.toLongLong();
        } else {
            props[key] = v.toString().toStdString();
        }
    }
    FeedbackRequests::shared().analytics().action(controlID.toStdString(), surface.toStdString(),
                                                  props, [&handler] {
                                                      if (handler.isCallable()) {
                                                          handler.call();
                                                      }
                                                  });
}

} // namespace torvane::sharing

#include "moc_ShareActions.cpp" // NOLINT(bugprone-suspicious-include)
