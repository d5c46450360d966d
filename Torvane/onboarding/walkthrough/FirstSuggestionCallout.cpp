#include "Torvane/onboarding/walkthrough/FirstSuggestionCallout.h"

#include "Torvane/kit/AppIcons.h"
#include "Torvane/kit/SymbolImage.h"
#include "Torvane/kit/Theme.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace torvane::onboarding::walkthrough {

namespace {

using anchors::FirstSuggestionTarget;
using Kind = FirstSuggestionTarget::Kind;

// Splits at every `separator`, keeping empty pieces.
std::vector<std::string_view> split(std::string_view text, std::string_view separators,
                                    bool anyOf) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    for (;;) {
        const auto at = anyOf ? text.find_first_of(separators, from) : text.find(separators, from);
        if (at == std::string_view::npos) {
            out.push_back(text.substr(from));
            return out;
        }
        out.push_back(text.substr(from, at - from));
        from = at + (anyOf ? 1 : separators.size());
    }
}

std::int64_t measured = 0;

} // namespace

std::vector<FirstSuggestionCallout::Part> FirstSuggestionCallout::parts(std::string_view text) {
    std::vector<Part> out;
    bool bold = false;
    const auto pieces = split(text, "[]", true);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i % 2 == 1) {
            out.push_back({std::string(pieces[i]), true, false});
            continue;
        }
        const auto components = split(pieces[i], "**", false);
        for (std::size_t j = 0; j < components.size(); ++j) {
            if (j > 0) {
                bold = !bold;
            }
            out.push_back({std::string(components[j]), false, bold});
        }
    }
    return out;
}

QFont FirstSuggestionCallout::font() {
    auto& theme = messages::Theme::shared();
    return theme.font(theme.body());
}

QSizeF FirstSuggestionCallout::textSize(std::string_view text, double width) {
    return textSize(text, width, font());
}

QSizeF FirstSuggestionCallout::textSize(std::string_view text, double width, const QFont& font) {
    return layOut(text, width, font).size;
}

FirstSuggestionCallout::Layout FirstSuggestionCallout::layOut(std::string_view text, double width,
                                                              const QFont& font) {
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    document.setTextWidth(width);
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    const int symbol = messages::SymbolImage::pixelSize(size);
    QTextCursor cursor(&document);
    // Where each part lies in the document's text (a symbol takes one character), to cut the
    // parts where the lines break.
    struct Placed {
        int at;
        QString text;
        Part part;
    };
    std::vector<Placed> placed;
    for (const auto& part : parts(text)) {
        if (part.isSymbol) {
            const auto name = QString::fromStdString(part.text);
            // A name the icon table lacks draws nothing.
            if (!messages::AppIcons::source(name)) {
                continue;
            }
            QTextImageFormat image;
            image.setName(QStringLiteral("symbol:") + name);
            image.setWidth(symbol);
            image.setHeight(symbol);
            image.setVerticalAlignment(QTextCharFormat::AlignBaseline);
            placed.push_back({cursor.position(), QString(QChar::ObjectReplacementCharacter), part});
            cursor.insertImage(image);
            continue;
        }
        if (part.text.empty()) {
            continue;
        }
        QTextCharFormat format;
        format.setFontWeight(part.isBold ? QFont::Black : font.weight());
        const auto piece = QString::fromStdString(part.text);
        placed.push_back({cursor.position(), piece, part});
        cursor.insertText(piece, format);
    }
    Layout out;
    out.size = {document.idealWidth(), document.size().height()};
    for (auto block = document.begin(); block.isValid(); block = block.next()) {
        const auto* layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const auto line = layout->lineAt(i);
            const int from = block.position() + line.textStart();
            const int to = from + line.textLength();
            Line cut;
            cut.y = layout->position().y() + line.y();
            cut.height = line.height();
            for (const auto& p : placed) {
                const int start = std::max(from, p.at);
                const int end = std::min(to, p.at + int(p.text.size()));
                if (start >= end) {
                    continue;
                }
                Part piece = p.part;
                if (!piece.isSymbol) {
                    piece.text = p.text.mid(start - p.at, end - start).toStdString();
                }
                cut.parts.push_back(std::move(piece));
            }
            // The spaces a line breaks after take no room on it.
            if (!cut.parts.empty() && !cut.parts.back().isSymbol) {
                auto& last = cut.parts.back().text;
                last.erase(last.find_last_not_of(' ') + 1);
            }
            out.lines.push_back(std::move(cut));
        }
    }
    return out;
}

QSizeF FirstSuggestionCallout::size(double maxWidth) const {
    return measure(maxWidth).size;
}

FirstSuggestionCallout::Measured FirstSuggestionCallout::measure(double maxWidth) const {
    const double next = hasNext ? nextWidth : 0;
    const double room = std::min(maxWidth, width) - next;
    // A callout is measured again at every move of its target (each scroll step of the Home
    // under it) with the same text, room and font; laying the text out takes ~0.2 ms, so the
    // last few measures are kept. The GUI thread's only.
    struct Kept {
        std::string text;
        double room;
        QString font;
        Layout layout;
    };
    static std::vector<Kept> kept;
    const QFont shown = font();
    const QString fontKey = shown.key();
    auto found = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) {
        return k.room == room && k.text == this->text && k.font == fontKey;
    });
    if (found == kept.end()) {
        constexpr std::size_t keeps = 16;
        if (kept.size() >= keeps) {
            kept.erase(kept.begin());
        }
        kept.push_back(
            {this->text, room, fontKey, layOut(this->text, room - 2 * horizontalPadding, shown)});
        found = kept.end() - 1;
    }
    const auto& text = found->layout;
    return {{next + std::min(std::ceil(text.size.width()) + 2 * horizontalPadding, room),
             std::ceil(text.size.height()) + 2 * verticalPadding},
            text.lines};
}

namespace FirstSuggestionSpotlightLayout {

std::int64_t measures() {
    return measured;
}

std::vector<FirstSuggestionPlacedCallout>
placements(const FirstSuggestionOnboardingModel& onboarding, const Frames& frames,
           const QRectF& bounds) {
    const QRectF content(bounds.left(), bounds.top() + barBand, bounds.width(),
                         std::max(bounds.height() - barBand, 1.0));
    // Only the steps over the dock, the document or the Home keep their callouts on screen; the
    // pointer's callouts follow the pointer's card wherever it is.
    const auto targets = onboarding.spotlightTargets();
    const bool clamps = std::any_of(targets.begin(), targets.end(), [](const auto& t) {
        return t.kind() == Kind::dock || t.kind() == Kind::tourNote || t.kind() == Kind::mainApp;
    });
    constexpr double far = 1e12;
    const QRectF clamp = clamps ? content : QRectF(-far, -far, 2 * far, 2 * far);
    std::vector<QRectF> containers;
    for (auto it = frames.constBegin(); it != frames.constEnd(); ++it) {
        if (it.key().kind() != Kind::mainApp && it.key().kind() != Kind::tourNote) {
            containers.push_back(it.value());
        }
    }
    std::vector<FirstSuggestionPlacedCallout> out;
    const auto callouts = onboarding.callouts();
    for (std::size_t i = 0; i < callouts.size(); ++i) {
        const auto& callout = callouts[i];
        const auto found = frames.constFind(callout.target);
        if (found == frames.constEnd()) {
            continue;
        }
        ++measured;
        auto measured = callout.measure(content.width());
        const auto frame = anchors::FirstSuggestionPlacement::place(
            found.value(), measured.size, callout.side, clamp, containers, gap);
        out.push_back(
            {static_cast<int>(i), callout, frame, found.value(), std::move(measured.lines)});
    }
    return out;
}

} // namespace FirstSuggestionSpotlightLayout

} // namespace torvane::onboarding::walkthrough
