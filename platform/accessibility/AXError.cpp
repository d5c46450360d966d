#include "platform/accessibility/Accessibility.h"

namespace torvane::platform::ax {

const char* toString(AXError error) {
    switch (error) {
    case AXError::success:
        return "success";
    case AXError::failure:
        return "failure";
    case AXError::illegalArgument:
        return "illegalArgument";
    case AXError::invalidElement:
        return "invalidElement";
    case AXError::cannotComplete:
        return "cannotComplete";
    case AXError::attributeUnsupported:
        return "attributeUnsupported";
    case AXError::actionUnsupported:
        return "actionUnsupported";
    case AXError::parameterizedAttributeUnsupported:
        return "parameterizedAttributeUnsupported";
    case AXError::noValue:
        return "noValue";
    case AXError::apiDisabled:
        return "apiDisabled";
    case AXError::notImplemented:
        return "notImplemented";
    }
    return "failure";
}

} // namespace torvane::platform::ax
