#include "RuntimeLog.h"

Q_LOGGING_CATEGORY(lcRuntime, "torvane.runtime")
