#pragma once
// What the message kit's tests share: the base font and a rendering in it.

#include "Torvane/messages/MarkdownText.h"

namespace torvane::messages::test {

inline const FontFace base{QStringLiteral("Sans Serif"), 13.0};

inline StyledText render(const QString& markdown, const FontFace& font = base) {
    return *MarkdownText::attributed(markdown, font);
}

inline StyledText render(const char* markdown, const FontFace& font = base) {
    return render(QString::fromUtf8(markdown), font);
}

} // namespace torvane::messages::test
