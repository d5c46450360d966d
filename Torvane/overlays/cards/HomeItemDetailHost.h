#pragma once
// What a Home item's detail card needs of the surface that shows it: the Home model, an error of
// the host's own, the item's pill state as the host sees it, and the host's navigation. The card
// is refreshed whenever the host says `changed`. GUI thread only.

#include "Torvane/contracts/ExecutionRecords.h"
#include "Torvane/home/data/HomeItem.h"
#include "Torvane/overlays/dock/PillState.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>

namespace torvane::home {
class HomeModel;
}

namespace torvane::overlays {

class HomeItemDetailHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A surface that shows Home items' cards is a host.")

public:
    using QObject::QObject;

    virtual home::HomeModel& home() const = 0;
    // Shown on the card before any other error.
    virtual std::optional<std::string> dismissalError() const = 0;
    virtual PillState state(const home::HomeItem& item) const = 0;
    // Opens the item's thread, at the entry when one is given, with its activity expanded when
    // asked.
    virtual void openChat(const home::HomeItem& item, std::optional<std::string> entryID,
                          bool expandActivity) = 0;
    void openChat(const home::HomeItem& item) { openChat(item, std::nullopt, false); }
    virtual void openResult(const contracts::Execution& execution) = 0;
    // The user acted on the item: the card may close.
    virtual void closeDetail(const home::HomeItem& after) = 0;

signals:
    // Something the card reads of the host changed.
    void changed();
};

} // namespace torvane::overlays
