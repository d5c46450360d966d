#include "KinestoKit/snapshot/ElementIdentity.h"

#include "KinestoKit/support/ComputerUseError.h"
#include "platform/accessibility/SecureText.h"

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

std::optional<ElementIdentity> ElementIdentity::read(const Element& element) {
    if (!element.backend()) {
        return std::nullopt;
    }
    static const std::vector<std::string> names = {"AXRole", "AXSubrole", "AXTitle",
                                                   "AXDescription", "AXIdentifier"};
    auto answer = element.backend()->copyMultipleAttributeValues(element, names);
    if (answer.error != ax::AXError::success || !answer.value ||
        answer.value->size() != names.size()) {
        return std::nullopt;
    }
    std::optional<std::string> kept[5];
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto& a = (*answer.value)[i];
        if (a.error != ax::AXError::success || !a.value) {
            continue;
        }
        auto* s = std::get_if<std::string>(&*a.value);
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
