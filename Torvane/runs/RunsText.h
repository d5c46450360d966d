#pragma once
// Text of the records as the views take it.

#include <QString>
#include <string>

namespace torvane::runs {

inline QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace torvane::runs
