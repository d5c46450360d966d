#include "KinestoKit/snapshot/TreeRenderer.h"

#include "KinestoKit/snapshot/ElementActions.h"
#include "KinestoKit/snapshot/ElementSummaries.h"

#include <algorithm>
#include <unordered_set>

namespace kinesto {

namespace {

std::string trimBlanksAndTabs(const std::string& s) {
    auto begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    auto end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

bool usesRowsAsPrimaryRole(std::string_view role) {
    return role == "AXOutline" || role == "AXList" || role == "AXTable" || role == "AXBrowser";
}

std::string displayRoleText(const std::string& baseRoleText, std::string_view role,
                            const std::optional<std::string>& title,
                            const std::optional<std::string>& label, bool suppressChildren) {
    if (role == "AXMenuBarItem") {
        return "";
    }
    if (role == "AXLink") {
        return baseRoleText;
    }
    if (suppressChildren) {
        return "container";
    }
    if (baseRoleText == "radio group" && role == "AXRadioGroup" && !title && label) {
        return "";
    }
    return baseRoleText;
}

ElementList with(const ElementList& ancestors, const Element& e) {
    ElementList out;
    out.reserve(ancestors.size() + 1);
    out = ancestors;
    out.push_back(e);
    return out;
}

} // namespace

namespace {

// Elided wrappers hand their children on at their own depth, so the depth limit does not
// bound how far the walk nests through them; an app that wraps its content in thousands of
// empty groups would otherwise overflow the stack. Real trees stay far below this (browsers
// cap their document depth at 512).
constexpr std::size_t maxWalkNesting = 512;

} // namespace

bool shouldContinueRendering(int nextIndex, int depth, const AccessibilityTreeLimits& limits) {
    return nextIndex < limits.maxNodeCount && depth < limits.maxDepth;
}

TreeRenderer::TreeRenderer(RenderContext ctx, AXReadCache& reads)
    : context(std::move(ctx))
    , reads_(&reads) {}

void TreeRenderer::render(const Element& element, int depth, const ElementList& ancestors,
                          std::optional<int> parentIndex) {
    AXReadCache::Scope scope(reads_);
    renderElement(element, depth, ancestors, parentIndex);
}

std::optional<int> TreeRenderer::webAreaDepth(std::string_view role, const ElementList& ancestors) {
    if (role == axWebAreaRole) {
        return 0;
    }
    for (std::size_t i = 0; i < ancestors.size(); ++i) {
        auto r = stringValue(ancestors[i], "AXRole");
        if (r && trimmed(*r) == axWebAreaRole) {
            return int(ancestors.size() - i);
        }
    }
    return std::nullopt;
}

bool TreeRenderer::containsActionableLinkDescendant(const ElementList& elements,
                                                    const SnapshotTextLimit& limit,
                                                    const ElementList& ancestors, int depth) {
    if (depth > 7) {
        return false;
    }
    for (auto& e : elements) {
        if (std::find(ancestors.begin(), ancestors.end(), e) != ancestors.end()) {
            continue;
        }
        auto role = stringValue(e, "AXRole");
        if (role && *role == "AXLink" && nonEmpty(urlValue(e, "AXURL", limit))) {
            return true;
        }
        if (containsActionableLinkDescendant(children(e), limit, with(ancestors, e), depth + 1)) {
            return true;
        }
    }
    return false;
}

ElementList TreeRenderer::children(const Element& element) {
    return reads_->children(element, [&] { return uncachedChildren(element); });
}

ElementList TreeRenderer::uncachedChildren(const Element& element) {
    auto role = stringValue(element, "AXRole").value_or("");
    auto rows = copyArray(element, "AXRows").value_or(ElementList{});
    auto visibleChildren = copyArray(element, axVisibleChildrenAttribute).value_or(ElementList{});
    bool rowsFirst = (!rows.empty() && usesRowsAsPrimaryRole(role)) ||
                     (!visibleChildren.empty() && role == "AXList");
    static const std::vector<std::string_view> rowsPrimary = {"AXRows", axContentsAttribute,
                                                              axVisibleChildrenAttribute};
    static const std::vector<std::string_view> childrenPrimary = {
        "AXChildren", "AXRows", axContentsAttribute, axVisibleChildrenAttribute};
    std::unordered_set<Element, ax::ElementHash> rowSet(rows.begin(), rows.end());
    std::unordered_set<Element, ax::ElementHash> seen;
    ElementList result;
    for (auto attribute : rowsFirst ? rowsPrimary : childrenPrimary) {
        ElementList list;
        if (attribute == "AXRows") {
            list = visibleRows(rows, element);
        } else if (attribute == axVisibleChildrenAttribute) {
            list = visibleChildren;
        } else {
            list = copyArray(element, attribute).value_or(ElementList{});
        }
        for (auto& child : list) {
            if (attribute != "AXRows" && rowSet.count(child)) {
                continue;
            }
            if (!seen.insert(child).second) {
                continue;
            }
            result.push_back(child);
        }
    }
    return result;
}

void TreeRenderer::renderSyntheticText(const std::string& text, const Element& representedBy,
                                       int depth, std::optional<int> parentIndex) {
    if (!shouldContinueRendering(nextIndex, depth, context.treeLimits)) {
        truncated = true;
        return;
    }
    int index = nextIndex++;
    lines.push_back(std::string(std::size_t(depth), '\t') + std::to_string(index) + " text " +
                    text);
    auto record = std::make_shared<ElementRecord>(
        index, std::nullopt, representedBy, resolveLocalFrame(representedBy, context.windowBounds),
        std::nullopt, std::vector<std::string>{}, std::vector<std::string>{}, true, std::nullopt);
    records[index] = record;
    AccessibilityTreeNode node;
    node.record = record;
    node.parentID = parentIndex;
    node.depth = depth;
    node.text = "text " + text;
    node.state.role = "text";
    node.state.value = text;
    node.state.synthetic = true;
    nodes.push_back(std::move(node));
}

void TreeRenderer::renderElement(const Element& element, int depth, const ElementList& ancestors,
                                 std::optional<int> parentIndex) {
    // 1. Budget.
    if (!shouldContinueRendering(nextIndex, depth, context.treeLimits) ||
        ancestors.size() >= maxWalkNesting) {
        truncated = true;
        return;
    }
    // 2. An element met again below itself is printed once.
    if (std::find(ancestors.begin(), ancestors.end(), element) != ancestors.end()) {
        return;
    }
    const auto& limit = context.textLimit;

    // 3. The element's fields.
    auto role = stringValue(element, "AXRole").value_or("AXUnknown");
    if (role == axWebAreaRole) {
        hasWebArea = true;
        auto busy = boolValue(element, "AXElementBusy");
        if ((busy && *busy) || children(element).empty()) {
            webAreaLoading = true;
        }
    }
    auto subrole = stringValue(element, "AXSubrole");
    auto baseRole = roleDescription(element, role, subrole);
    std::optional<std::string> description;
    if (auto d = stringValue(element, "AXDescription")) {
        description = sanitizeText(*d, limit);
    }
    std::optional<std::string> help;
    if (auto h = stringValue(element, "AXHelp")) {
        help = sanitizeText(*h, limit);
    }
    auto value = sanitizedValue(element, limit);
    auto rawIdentifier = stringValue(element, "AXIdentifier");
    auto identifier = displayIdentifier(rawIdentifier);
    auto traits = summarizeTraits(element);
    auto rawActions = copyActions(element).value_or(std::vector<std::string>{});
    bool primary = hasPrimaryClickAction(rawActions);
    auto secondary = meaningfulActions(rawActions, role);
    auto placeholder = placeholderValue(element, limit);
    auto webDepth = webAreaDepth(role, ancestors);
    auto localFrame = resolveLocalFrame(element, context.windowBounds);
    std::vector<std::string> rowTexts;
    if (role == "AXRow") {
        rowTexts = flattenedRowTexts(element, limit);
    }
    auto childList = children(element);
    auto inner = with(ancestors, element);

    // 5. Compact action target and generic text summary.
    bool compact = false;
    bool actionableLink = false;
    if (isGenericPrimaryActionSummaryBoundary(role, rawActions)) {
        actionableLink = containsActionableLinkDescendant(childList, limit, {}, 0);
        compact = shouldRenderCompactGenericActionTarget(role, primary, localFrame, actionableLink);
    }
    std::optional<std::string> summary;
    ElementList images;
    if (!actionableLink) {
        summary = summarizedGenericText(element, role, childList, limit, compact ? 1 : 2);
        if (summary) {
            images = summaryImageDescendants(element, 0);
        }
    }
    bool summaryAsChildren =
        !compact && shouldRenderGenericTextSummaryAsChildren(summary, images.size());

    // 6. Display title.
    auto title =
        preferredDisplayTitle(element, role, description, identifier, value, rowTexts, limit);
    std::optional<std::string> linkText;
    if (role == "AXLink") {
        linkText = markdownLinkText(element, title, description, value, limit);
        if (linkText) {
            title = linkText;
        }
    }

    // 7. Row summary, role text, suppressed children.
    auto rowSummary = outlineRowSummary(element, role);
    bool suppress = role == "AXMenuBarItem" ||
                    (role == "AXLink" && title && title->starts_with("[")) || summary.has_value();
    auto roleText = displayRoleText(baseRole, role, title, description, suppress);

    // 8. Generic wrappers without anything to say give way to their children.
    bool generic = role == "AXGroup" || role == "AXUnknown";
    bool preserveInWeb = childList.size() >= 2 && webDepth.has_value();
    bool plainTraits = traits.empty() && secondary.empty();
    bool wrapperTraits = childList.size() == 1 && secondary.empty() && traits.size() == 2 &&
                         traits[0] == "settable" && traits[1] == "string";
    if (generic && !compact && !summary && !preserveInWeb && !title && !description &&
        !identifier && !value && (plainTraits || wrapperTraits)) {
        for (auto& child : childList) {
            renderElement(child, depth, inner, parentIndex);
        }
        return;
    }

    // 9. Number and line.
    int index = nextIndex++;
    std::string segRole = compact ? "button" : roleText;
    std::string segTraits;
    if (!traits.empty()) {
        segTraits = " (";
        for (std::size_t i = 0; i < traits.size(); ++i) {
            segTraits += (i ? ", " : "") + traits[i];
        }
        segTraits += ")";
    }
    std::string segTitle = title ? " " + *title : "";
    std::optional<std::string> inlineSummary;
    if (rowSummary) {
        inlineSummary = rowSummary;
    } else if (summary && !summaryAsChildren) {
        inlineSummary = summary;
    }
    std::string segSummary = inlineSummary ? " " + *inlineSummary : "";

    std::string segLabel;
    if (description && description != title) {
        auto again = sanitizeText(*description, limit);
        bool linked =
            linkText && linkText->starts_with("[" + markdownEscapedLinkText(*description) + "](");
        if (!again.empty() && again != title && !linked) {
            segLabel = " Description: " + again;
        }
    }
    std::string segHelp;
    if (help && help != title && help != description) {
        segHelp = " Help: " + *help;
    }
    std::string segURL;
    if (role == axWebAreaRole) {
        auto url = urlValue(element, "AXURL", limit);
        if (nonEmpty(url) && url != title && url != description) {
            segURL = ", URL: " + *url;
        }
    }
    std::string segID;
    if (identifier && !((role == "AXOutline" || role == "AXList") && title == identifier)) {
        segID = " ID: " + *identifier;
    }
    std::string segValue;
    if (nonEmpty(value)) {
        if (roleText == "search text field" && title == value) {
            segValue.clear();
        } else if (!title && role == "AXStaticText") {
            segValue = " " + *value;
        } else if (roleText == "scroll bar" || roleText == "value indicator" ||
                   roleText == "text entry area") {
            segValue = " " + *value;
        } else {
            segValue = " Value: " + *value;
        }
    }
    if (segValue.starts_with(" Value:") &&
        !(segLabel.empty() && segHelp.empty() && segURL.empty() && segID.empty())) {
        segValue = "," + segValue;
    }
    std::string segPlaceholder;
    if (nonEmpty(placeholder) && placeholder != title && placeholder != description &&
        placeholder != value) {
        bool comma = !(segLabel.empty() && segHelp.empty() && segURL.empty() && segID.empty() &&
                       segValue.empty()) ||
                     title.has_value();
        segPlaceholder = (comma ? ", Placeholder: " : " Placeholder: ") + *placeholder;
    }
    std::optional<std::string> frameText;
    if (compact && localFrame) {
        frameText = renderedLocalFrame(*localFrame);
    }
    std::string segFrame = frameText ? " Frame: " + *frameText : "";

    std::string body =
        trimBlanksAndTabs(segRole + segTraits + segTitle + segSummary + segLabel + segHelp +
                          segURL + segID + segValue + segPlaceholder + segFrame);
    std::string suffix;
    if (!secondary.empty()) {
        bool comma = title || rowSummary || summary ||
                     !(segLabel.empty() && segHelp.empty() && segURL.empty() && segID.empty() &&
                       segValue.empty() && segPlaceholder.empty());
        suffix = comma ? ", Secondary Actions: " : " Secondary Actions: ";
        for (std::size_t i = 0; i < secondary.size(); ++i) {
            suffix += (i ? ", " : "") + secondary[i];
        }
    }
    std::string head = std::to_string(index) + (body.empty() ? "" : " ") + body;
    lines.push_back(std::string(std::size_t(depth), '\t') + head + suffix);

    // 10. Record, node and focus.
    std::optional<std::string> identityValue;
    if (ElementIdentity::valueIsName(role)) {
        identityValue = stringValue(element, "AXValue");
    }
    ElementIdentity identity(stringValue(element, "AXRole"), subrole,
                             stringValue(element, "AXTitle"), stringValue(element, "AXDescription"),
                             rawIdentifier, identityValue);
    auto record = std::make_shared<ElementRecord>(index, identifier, element, localFrame, role,
                                                  rawActions, secondary, false, identity);
    records[index] = record;

    bool collapsedRow = false;
    if (role == "AXRow") {
        auto selected = attributeValue(element, "AXSelected");
        auto* b = selected ? std::get_if<bool>(&*selected) : nullptr;
        collapsedRow = !(b && *b);
    }
    AccessibilityTreeNode node;
    node.record = record;
    node.parentID = parentIndex;
    node.depth = depth;
    // What follows the number on the line (the blank after the number is the summary's).
    node.text = body.empty() && !suffix.empty() ? suffix.substr(1) : body + suffix;
    auto& st = node.state;
    st.role = role;
    st.subrole = subrole;
    st.identifier = identifier;
    st.title = title;
    st.label = description;
    st.value = value;
    st.help = help;
    st.url = segURL;
    st.placeholder = placeholder;
    st.summary = inlineSummary;
    st.traits = traits;
    st.actions = secondary;
    st.frame = frameText;
    if (collapsedRow && rowTexts.size() > 1) {
        st.detailLines.assign(rowTexts.begin() + 1, rowTexts.end());
    }
    st.focused = context.focusedElement && *context.focusedElement == element;
    st.synthetic = false;
    if (st.focused) {
        focusedSummary = head;
    }
    auto detail = st.detailLines;
    nodes.push_back(std::move(node));

    // 11. Children.
    if (collapsedRow) {
        lines.insert(lines.end(), detail.begin(), detail.end());
        return;
    }
    if (summaryAsChildren) {
        renderSyntheticText(*summary, element, depth + 1, index);
        for (auto& image : images) {
            renderElement(image, depth + 1, inner, index);
        }
        return;
    }
    if (suppress) {
        return;
    }
    for (auto& child : childList) {
        renderElement(child, depth + 1, inner, index);
    }
}

} // namespace kinesto
