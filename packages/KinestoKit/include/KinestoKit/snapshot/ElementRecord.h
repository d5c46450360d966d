#pragma once
// The per-element record of a snapshot, and the running app a snapshot belongs to.

#include "KinestoKit/snapshot/AXReadCache.h"
#include "KinestoKit/snapshot/ElementIdentity.h"
#include "KinestoKit/snapshot/SnapshotLimits.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kinesto {

// What the toolkit knows of a running app's process object.
struct RunningApplication {
    // Seconds since the Unix epoch; absent when the platform does not say.
    std::optional<double> launchDate;
    // The app's bundle as Linux has it: the folder that holds the program the process runs
    // (where an app built on a browser engine ships the engine), as a path or a file address.
    std::optional<std::string> bundleURL;
    // The program the process runs, as a path.
    std::optional<std::string> executableURL;
    // An ordinary app with top-level windows of its own (the regular activation policy),
    // rather than a helper that only joined the accessibility bus or shows docks and panels.
    bool isRegular = true;
    // It owns the active window.
    bool isActive = false;
};

struct RunningAppDescriptor {
    std::string name;
    std::optional<std::string> bundleIdentifier;
    ax::ProcessID pid = 0;
    RunningApplication runningApplication;
};

// One numbered element of an outline. Records are shared between a snapshot, its tree and
// the service that acts on them, and never change once made.
class ElementRecord {
public:
    ElementRecord(int index, std::optional<std::string> identifier, std::optional<Element> element,
                  std::optional<ax::Rect> localFrame, std::optional<std::string> role,
                  std::vector<std::string> rawActions, std::vector<std::string> prettyActions,
                  bool isSyntheticText, std::optional<ElementIdentity> identity)
        : index(index)
        , identifier(std::move(identifier))
        , element(std::move(element))
        , localFrame(localFrame)
        , role(std::move(role))
        , rawActions(std::move(rawActions))
        , prettyActions(std::move(prettyActions))
        , isSyntheticText(isSyntheticText)
        , identity(std::move(identity)) {}

    // The same record under another number.
    std::shared_ptr<const ElementRecord> reindexed(int newIndex) const {
        auto copy = std::make_shared<ElementRecord>(*this);
        copy->index = newIndex;
        return copy;
    }

    int index;
    std::optional<std::string> identifier;
    std::optional<Element> element;
    std::optional<ax::Rect> localFrame;
    std::optional<std::string> role;
    std::vector<std::string> rawActions;
    std::vector<std::string> prettyActions;
    bool isSyntheticText;
    std::optional<ElementIdentity> identity;
};

using ElementRecordRef = std::shared_ptr<const ElementRecord>;

// The renderer's fixed input.
struct RenderContext {
    std::optional<ax::Rect> windowBounds;
    std::optional<Element> focusedElement;
    SnapshotTextLimit textLimit = SnapshotTextLimit::defaults();
    AccessibilityTreeLimits treeLimits = AccessibilityTreeLimits::defaults();
};

} // namespace kinesto
