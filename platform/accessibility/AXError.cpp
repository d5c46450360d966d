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

int code(AXError error) {
    switch (error) {
    case AXError::success:
        return 0;
    case AXError::failure:
        return -25200;
    case AXError::illegalArgument:
        return -25201;
    case AXError::invalidElement:
        return -25202;
    case AXError::cannotComplete:
        return -25204;
    case AXError::attributeUnsupported:
        return -25205;
    case AXError::actionUnsupported:
        return -25206;
    case AXError::notImplemented:
        return -25208;
    case AXError::apiDisabled:
        return -25211;
    case AXError::noValue:
        return -25212;
    case AXError::parameterizedAttributeUnsupported:
        return -25213;
    }
    return -25200;
}

} // namespace torvane::platform::ax
