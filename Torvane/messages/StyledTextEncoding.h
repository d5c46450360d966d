#pragma once
// Styled text written out for other apps: an HTML document and an RTF document of the same
// text and look. Every character of the text is written as text (escaped), so nothing in a
// message can become markup in the app it is pasted into, and only web and mail links
// (http, https, mailto) stay links; any other link is written as its text.

#include "Torvane/messages/MessageDocument.h"
#include "Torvane/messages/StyledText.h"

#include <QByteArray>

namespace torvane::messages {

// The colours text is written in outside the app: the label colour is left to the reader's
// default, the others are those of a light page.
TextPalette documentPalette();

// Whether a link may stay a link in what is copied.
bool isPortableLink(const QUrl& url);

QByteArray htmlDocument(const StyledText& text, const TextPalette& palette = documentPalette());
QByteArray rtfDocument(const StyledText& text, const TextPalette& palette = documentPalette());

} // namespace torvane::messages
