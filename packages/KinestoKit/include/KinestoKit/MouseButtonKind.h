#pragma once
// The mouse buttons the acting tools press.

namespace kinesto {

enum class MouseButtonKind { left, right, middle };

} // namespace kinesto
