#include "KinestoKit/snapshot/ElementIdentity.h"

#include "KinestoKit/support/ComputerUseError.h"
#include "platform/accessibility/SecureText.h"

#include <algorithm>

namespace kinesto {

namespace {

std::optional<std::string> given(std::optional<std::string> text) {
    if (!text || isBlank(*text)) {
        return std::nullopt;
    }
    return text;
}

} // namespace

bool ElementIdentity::valueIsName(std::string_view role) {
    return role == "AXStaticText" || role == "AXPopUpButton";
}

ElementIdentity::ElementIdentity(std::optional<std::string> role_,
                                 std::optional<std::string> subrole_,
                                 std::optional<std::string> title,
                                 std::optional<std::string> description,
                                 std::optional<std::string> identifier_,
                                 std::optional<std::string> value_) {
    bool namesByValue = role_ && valueIsName(*role_);
    role = given(std::move(role_));
    subrole = given(std::move(subrole_));
    identifier = given(std::move(identifier_));
    name = given(std::move(title));
    if (!name) {
        name = given(std::move(description));
    }
    if (namesByValue) {
        value = given(std::move(value_));
    }
}

const std::vector<std::string>& ElementIdentity::names() {
    static const std::vector<std::string> names = {"AXRole", "AXSubrole", "AXTitle",
                                                   "AXDescription", "AXIdentifier"};
    return names;
}

std::optional<ElementIdentity> ElementIdentity::read(const Element& element,
                                                     AXReadCache* actionReads) {
    if (!element.backend()) {
        return std::nullopt;
    }
    const auto& identityNames = names();
    std::vector<OptionalValue> answers;
    if (actionReads) {
        // One request for the identity and what the action reads of the element next. An
        // element that cannot be read at all answers nothing, and so has no role.
        auto asked = identityNames;
        for (auto& n : actionReads->prefetched()) {
            if (std::find(asked.begin(), asked.end(), n) == asked.end()) {
                asked.push_back(n);
            }
        }
        actionReads->batch(element, asked);
        for (auto& n : identityNames) {
            auto kept = actionReads->kept(element, n);
            answers.push_back(kept ? *kept : std::nullopt);
        }
    } else {
        auto answer = element.backend()->copyMultipleAttributeValues(element, identityNames);
        if (answer.error != ax::AXError::success || !answer.value ||
            answer.value->size() != identityNames.size()) {
            return std::nullopt;
        }
        for (auto& a : *answer.value) {
            answers.push_back(a.error == ax::AXError::success ? a.value : std::nullopt);
        }
    }
    std::optional<std::string> kept[5];
    for (std::size_t i = 0; i < identityNames.size(); ++i) {
        auto& a = answers[i];
        if (!a) {
            continue;
        }
        auto* s = std::get_if<std::string>(&*a);
        if (!s) {
            return std::nullopt;
        }
        kept[i] = *s;
    }
    if (!kept[0]) {
        return std::nullopt;
    }
    std::optional<std::string> value;
    if (valueIsName(*kept[0]) && !ax::isSecureTextField(kept[0], kept[1])) {
        auto v = element.backend()->copyAttributeValue(element, "AXValue");
        if (v.error == ax::AXError::success) {
            if (auto* s = ax::asString(v.value)) {
                value = *s;
            }
        }
    }
    return ElementIdentity(kept[0], kept[1], kept[2], kept[3], kept[4], value);
}

void ElementIdentity::validate(std::string_view index,
                               const std::optional<ElementIdentity>& recorded,
                               const std::optional<ElementIdentity>& now) {
    auto refuse = [&] {
        throw ComputerUseError::stateUnavailable(
            "element " + std::string(index) +
            " no longer has the identity the snapshot showed, or could not be checked; call "
            "get_app_state again (nothing was sent)");
    };
    if (recorded && !recorded->role) {
        refuse();
    }
    if (!recorded && !now) {
        return;
    }
    if (!recorded || !now || !(*recorded == *now)) {
        refuse();
    }
}

std::string ElementIdentity::described() const {
    std::string out = role.value_or("");
    if (name) {
        if (!out.empty()) {
            out += ' ';
        }
        out += "\"" + *name + "\"";
    }
    return out;
}

} // namespace kinesto
