#pragma once

#include <QLoggingCategory>

// The runtime link's log. Whole protocol lines never go here: they can carry tokens and secrets.
Q_DECLARE_LOGGING_CATEGORY(lcRuntime)
