#pragma once
// The properties of a reported event (a user action, an analytics event): a JSON object, shared
// by the user's interactions here and by analytics above them.

#include <boost/json.hpp>

namespace torvane::identity {

using Properties = boost::json::object;

} // namespace torvane::identity
