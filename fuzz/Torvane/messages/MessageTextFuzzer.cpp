// Feeds arbitrary bytes as a message's Markdown, cut in two where the first byte says, to the
// renderer, the document views lay text into, the clipboard's encoders and the timestamp
// reader. The styled text's runs cover its characters in order; every character has a place
// in the document and back; laying in the first part and then the whole (as a streaming reply
// grows) gives the document laying in the whole at once gives; the RTF's groups close. The
// second byte says how the text then grows again in chunks, as a stream delivers it: each
// rendering that goes on from the one before (reading again only its last open block) equals
// reading that text whole, and the document laid in step by step equals it laid in at once.

#include "FuzzSupport.h"
#include "Torvane/messages/MarkdownText.h"
#include "Torvane/messages/MessageDocument.h"
#include "Torvane/messages/StyledTextEncoding.h"
#include "Torvane/messages/Timestamp.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>

using namespace torvane::messages;
using torvane::fuzz::expect;

namespace {

const FontFace base{QStringLiteral("Sans Serif"), 13.0};

void checkRuns(const StyledText& text) {
    int at = 0;
    for (const auto& run : text.runs()) {
        expect(run.start == at && run.length > 0, "runs cover the text in order");
        at += run.length;
    }
    expect(at == text.length(), "runs cover the whole text");
}

// The document's blocks and characters, as text.
QString contents(QTextDocument& document) {
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        out += block.text();
        out += QLatin1Char('|');
    }
    return out;
}

void checkPlaces(const MessageDocument& laid, const StyledText& text) {
    for (int i = 0; i < text.length(); ++i) {
        const int position = laid.positionOf(i);
        expect(laid.offsetOf(position) == i, "a character's place leads back to it");
        const QChar c = text.text()[i];
        if (c != QLatin1Char('\n') && c != QChar::ParagraphSeparator && c != QLatin1Char('\r') &&
            c.unicode() != 0xFDD0 && c.unicode() != 0xFDD1 && c.unicode() != 0xFFFC) {
            expect(laid.document().characterAt(position) == c, "a character stands at its place");
        }
    }
}

void checkRtf(const QByteArray& rtf) {
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        depth += rtf[i] == '{' ? 1 : rtf[i] == '}' ? -1 : 0;
        expect(depth >= 0, "an RTF group closes only after it opened");
        expect(static_cast<unsigned char>(rtf[i]) < 0x80, "RTF is written in ASCII");
    }
    expect(depth == 0, "every RTF group closes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Fonts and documents need a GUI application, made once; no display is needed.
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static int argc = 1;
        static char name[] = "message_text_fuzzer";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    if (size > 16 * 1024) {
        return 0;
    }
    torvane::fuzz::InputBytes input(data, size);
    const std::uint8_t cut = input.takeByte();
    const std::uint8_t chunk = input.takeByte();
    const std::string_view rest = input.take(size);
    parseTimestamp(rest);

    const QString markdown = QString::fromUtf8(rest.data(), qsizetype(rest.size()));
    const StyledText whole = MarkdownText::parse(markdown, base);
    checkRuns(whole);
    const StyledText part = MarkdownText::parse(markdown.left(markdown.size() * cut / 255), base);
    checkRuns(part);

    const TextPalette palette = TextPalette::fromApplication();
    QTextDocument grown;
    MessageDocument growing(grown);
    growing.apply(part, palette);
    growing.apply(whole, palette);
    checkPlaces(growing, whole);

    QTextDocument once;
    MessageDocument direct(once);
    direct.apply(whole, palette);
    expect(contents(grown) == contents(once), "a grown document equals one laid in at once",
           (contents(grown) + QStringLiteral(" <> ") + contents(once)).toStdString());

    // Growing by chunks of 1 to 64 characters, a fresh length each step.
    QTextDocument streamed;
    MessageDocument streaming(streamed);
    auto rendering = MarkdownText::render(QString(), base);
    unsigned step = chunk;
    for (qsizetype length = 0; length < markdown.size();) {
        step = step * 1103515245u + 12345u;
        length = std::min(markdown.size(), length + 1 + qsizetype((step >> 16) % 64));
        const QString text = markdown.left(length);
        rendering = MarkdownText::render(text, base, rendering);
        const StyledText read = MarkdownText::parse(text, base);
        expect(*rendering.text() == read, "a rendering that goes on equals reading the text whole",
               text.toStdString());
        streaming.apply(*rendering.text(), palette);
    }
    expect(contents(streamed) == contents(once), "a streamed document equals one laid in at once",
           (contents(streamed) + QStringLiteral(" <> ") + contents(once)).toStdString());

    htmlDocument(whole);
    checkRtf(rtfDocument(whole));
    return 0;
}
