#include "Torvane/core/UIInteraction.h"

#include <QUuid>

namespace torvane::identity {

UIInteraction::UIInteraction(InteractionEvents& analytics, double started)
    : analytics_(analytics)
    , started_(started) {}

std::shared_ptr<UIInteraction> UIInteraction::create(InteractionEvents& analytics,
                                                     const std::string& controlID,
                                                     const std::string& surface,
                                                     const Properties& properties) {
    auto interaction = std::make_shared<UIInteraction>(analytics, analytics.uptime());
    interaction->properties = properties;
    interaction->properties["interactionId"] =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    interaction->properties["controlId"] = controlID;
    interaction->properties["surface"] = surface;
    analytics.capture("ui_action", interaction->properties);
    return interaction;
}

void UIInteraction::record(const std::string& event, const Properties& extra) {
    Properties p = properties;
    p["durationMs"] = (analytics_.uptime() - started_) * 1000.0;
    p["status"] = status;
    for (const auto& kv : extra) {
        p[kv.key()] = kv.value();
    }
    analytics_.capture(event, p);
}

void UIInteraction::finish() {
    const auto before = pending;
    pending -= 1;
    if (before == 1) {
        record("ui_action_completed", Properties{{"completion", "handler_and_tasks"}});
    }
}

} // namespace torvane::identity
