#pragma once
// The small fingerprint of an element recorded in a snapshot and read again from the live
// element before an action: when the two differ the action is refused.

#include "KinestoKit/snapshot/AXReadCache.h"

#include <optional>
#include <string>

namespace kinesto {

struct ElementIdentity {
    std::optional<std::string> role;
    std::optional<std::string> subrole;
    std::optional<std::string> name;
    std::optional<std::string> identifier;
    std::optional<std::string> value;

    ElementIdentity() = default;
    // Keeps only given (non-blank) texts, untrimmed; the value only for the roles it names.
    ElementIdentity(std::optional<std::string> role, std::optional<std::string> subrole,
                    std::optional<std::string> title, std::optional<std::string> description,
                    std::optional<std::string> identifier, std::optional<std::string> value);

    friend bool operator==(const ElementIdentity&, const ElementIdentity&) = default;

    // Roles whose value is what names them.
    static bool valueIsName(std::string_view role);

    // The names the identity is read from.
    static const std::vector<std::string>& names();
    // The live identity, read from the platform in one request, never from a snapshot's
    // cache. An action passes the reads it makes of the element for itself, fresh and made
    // for that one action: the request then also asks for what the action reads of the
    // element next (its state, its parent), and the action takes those from it.
    static std::optional<ElementIdentity> read(const Element& element,
                                               AXReadCache* actionReads = nullptr);
    // Throws the state-unavailable error when the identities do not agree.
    static void validate(std::string_view index, const std::optional<ElementIdentity>& recorded,
                         const std::optional<ElementIdentity>& now);

    // The role and the quoted name, e.g. AXButton "Save".
    std::string described() const;
};

} // namespace kinesto
