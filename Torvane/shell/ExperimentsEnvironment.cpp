#include "Torvane/shell/ExperimentsEnvironment.h"

#include "Torvane/settings/experiments/InteractionPlayground.h"
#include "Torvane/shell/AppFlags.h"
#include "Torvane/shell/WhatsNew.h"

namespace torvane::shell {

void useExperimentsEnvironment() {
    using settings::experiments::InteractionPlayground;
    auto& flags = AppFlags::shared();
    auto& whatsNew = WhatsNew::shared();
    InteractionPlayground::Environment e;
    e.flags.notifier = &flags;
    e.flags.changed = SIGNAL(currentChanged());
    e.flags.current = [&flags] { return flags.current().justInTimeShows; };
    e.flags.fromVersion = [&flags] { return flags.fromVersion().justInTimeShows; };
    e.flags.setOverride = [&flags](std::optional<contracts::JustInTimeShows> shows) {
        flags.setJustInTimeShowsOverride(shows);
    };
    e.announcements.notifier = &whatsNew;
    e.announcements.changed = SIGNAL(statesChanged());
    e.announcements.hasSeen = [&whatsNew](const std::string& id) { return whatsNew.hasSeen(id); };
    e.announcements.isDue = [&whatsNew](const std::string& id) { return whatsNew.isDue(id); };
    e.announcements.show = [&whatsNew](const std::string& id) { whatsNew.show(id); };
    InteractionPlayground::useEnvironment(std::move(e));
}

} // namespace torvane::shell
