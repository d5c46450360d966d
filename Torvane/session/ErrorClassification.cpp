// The stable description of a failure that analytics receives instead of its message.
//
// A failure's domain and code are the Linux form of a platform error's: a system error gives its
// category and value ("generic" 2); the app's own errors give their type's qualified name and
// the number of their case; any other error gives its type's name and 1. An error that wraps a
// system error (std::throw_with_nested) names that one as the underlying error.

#include "Torvane/core/Errors.h"
#include "Torvane/runtime/RuntimeErrors.h"
#include "Torvane/session/AppSession.h"
#include "Torvane/session/AppSessionError.h"

#include <system_error>
#include <typeinfo>

namespace torvane::identity {
std::string demangledTypeName(const std::type_info& type); // DemangledName.cpp
} // namespace torvane::identity

namespace torvane::session {

namespace {

struct ErrorIdentity {
    std::string type; // the type's own name
    std::string domain;
    std::int64_t code = 1;
};

std::string unqualified(const std::string& name) {
    const auto cut = name.rfind("::");
    return cut == std::string::npos ? name : name.substr(cut + 2);
}

// The name of an error's type; an error thrown with std::throw_with_nested keeps the name of the
// error it was given, not that of the library's wrapper around it.
std::string qualifiedName(const std::exception& e) {
    std::string name = identity::demangledTypeName(typeid(e));
    constexpr std::string_view wrapper = "std::_Nested_exception<";
    if (name.starts_with(wrapper) && name.ends_with('>')) {
        name = name.substr(wrapper.size(), name.size() - wrapper.size() - 1);
    }
    return name;
}

template <class E>
ErrorIdentity ofCase(const E&, std::int64_t code) {
    const std::string qualified = identity::demangledTypeName(typeid(E));
    return {unqualified(qualified), qualified, code};
}

ErrorIdentity identify(const std::exception& e) {
    // Subclasses that only add behaviour (the link's analytics naming) count as their base.
    if (const auto* s = dynamic_cast<const AppSessionError*>(&e)) {
        return ofCase(*s, static_cast<std::int64_t>(s->errorCase()));
    }
    if (const auto* r = dynamic_cast<const runtime::RuntimeClientError*>(&e)) {
        return ofCase(*r, static_cast<std::int64_t>(r->errorCase()));
    }
    if (const auto* a = dynamic_cast<const identity::AuthenticationError*>(&e)) {
        return ofCase(*a, static_cast<std::int64_t>(a->kind()));
    }
    if (const auto* k = dynamic_cast<const identity::KeychainError*>(&e)) {
        return ofCase(*k, static_cast<std::int64_t>(k->kind()));
    }
    const std::string qualified = qualifiedName(e);
    if (const auto* system = dynamic_cast<const std::system_error*>(&e)) {
        return {unqualified(qualified), system->code().category().name(), system->code().value()};
    }
    return {unqualified(qualified), qualified, 1};
}

// The system error an error wraps, when it wraps one.
const std::system_error* underlying(const std::exception& e, std::exception_ptr& keep) {
    const auto* nested = dynamic_cast<const std::nested_exception*>(&e);
    if (!nested || !nested->nested_ptr()) {
        return nullptr;
    }
    keep = nested->nested_ptr();
    try {
        std::rethrow_exception(keep);
    } catch (const std::system_error& inner) {
        return &inner; // lives as long as `keep`
    } catch (...) {
        return nullptr;
    }
}

} // namespace

identity::Properties AppSession::classification(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AppSessionError& e) {
        if (e.errorCase() == AppSessionError::Case::dataAPI) {
            return identity::Properties{{"errorType", "AppSessionError.dataAPI"},
                                        {"httpStatus", e.status()}};
        }
        const auto id = identify(e);
        return identity::Properties{{"errorType", "AppSessionError." + e.caseDescription()},
                                    {"errorDomain", id.domain},
                                    {"errorCode", id.code}};
    } catch (const std::exception& e) {
        const auto id = identify(e);
        identity::Properties out{
            {"errorType", id.type}, {"errorDomain", id.domain}, {"errorCode", id.code}};
        std::exception_ptr keep;
        if (const auto* inner = underlying(e, keep)) {
            out["underlyingErrorDomain"] = inner->code().category().name();
            out["underlyingErrorCode"] = inner->code().value();
        }
        return out;
    } catch (...) {
        return identity::Properties{
            {"errorType", "UnknownError"}, {"errorDomain", "UnknownError"}, {"errorCode", 1}};
    }
}

} // namespace torvane::session
