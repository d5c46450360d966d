#pragma once

#include <QLoggingCategory>

// The walkthrough's log: its moments and how each run ended.
Q_DECLARE_LOGGING_CATEGORY(lcWalkthrough)
