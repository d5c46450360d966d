#pragma once

#include <QLoggingCategory>

// The session's log. Secrets (tokens, recovery and pairing codes) never go here.
Q_DECLARE_LOGGING_CATEGORY(lcSession)
