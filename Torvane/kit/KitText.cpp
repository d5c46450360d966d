#include "Torvane/kit/KitText.h"

#include "Torvane/identity/NativeAnalytics.h"
#include "Torvane/kit/MessageLinks.h"
#include "Torvane/kit/ProductMarks.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QUrl>
#include <QVariantMap>
#include <cmath>
#include <limits>

namespace torvane::messages {

std::vector<TermWord> termWords(const QString& markup) {
    std::vector<TermWord> words;
    int terms = 0;
    const auto n = markup.size();
    qsizetype i = 0;
    const auto nextSpace = [&](qsizetype from) {
        const auto at = markup.indexOf(QLatin1Char(' '), from);
        return at < 0 ? n : at;
    };
    while (true) {
        while (i < n && markup[i] == QLatin1Char(' ')) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        const auto close =
            markup[i] == QLatin1Char('[') ? markup.indexOf(QLatin1Char(']'), i + 1) : -1;
        if (close >= 0) {
            const auto end = nextSpace(close + 1);
            words.push_back({markup.mid(i + 1, close - i - 1), terms++,
                             markup.mid(close + 1, end - close - 1)});
            i = end;
        } else {
            const auto end = nextSpace(i);
            words.push_back({markup.mid(i, end - i), std::nullopt, {}});
            i = end;
        }
    }
    return words;
}

std::vector<FlowLine> flowLines(const std::vector<FlowItem>& items, double spacing,
                                std::optional<double> width) {
    std::vector<FlowLine> lines(1);
    const double allowed = width.value_or(std::numeric_limits<double>::infinity());
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const auto& item = items[static_cast<std::size_t>(i)];
        auto& last = lines.back();
        if (!last.items.empty() && last.width + spacing + item.width > allowed) {
            lines.push_back({{i}, item.width, item.height});
            continue;
        }
        last.width = last.items.empty() ? item.width : last.width + spacing + item.width;
        last.height = std::max(last.height, item.height);
        last.items.push_back(i);
    }
    return lines;
}

bool tooltipOpensBelow(bool edgeBottom, double headroom, double gap) {
    return edgeBottom || headroom < gap + tooltipLineHeight;
}

double tooltipTextWidth(const QString& text, const QFont& font, double maxWidth) {
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(QRectF(0, 0, maxWidth, 1e9),
                                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return std::ceil(box.width()) + 2;
}

QString shareLinkText(const QString& url) {
    return QString(url).remove(QStringLiteral("https://"));
}

QString feedbackSource(const QString& fileID, int line) {
    const auto slash = fileID.indexOf(QLatin1Char('/'));
    return (slash < 0 ? fileID : fileID.mid(slash + 1)) + QLatin1Char(':') + QString::number(line);
}

MessageKit* MessageKit::create(QQmlEngine*, QJSEngine*) {
    return new MessageKit;
}

QVariantList MessageKit::termWords(const QString& markup) {
    QVariantList out;
    for (const auto& w : messages::termWords(markup)) {
        out << QVariantMap{{QStringLiteral("text"), w.text},
                           {QStringLiteral("term"), w.term.value_or(-1)},
                           {QStringLiteral("trailing"), w.trailing}};
    }
    return out;
}

bool MessageKit::tooltipOpensBelow(bool edgeBottom, double headroom, double gap) {
    return messages::tooltipOpensBelow(edgeBottom, headroom, gap);
}

double MessageKit::tooltipTextWidth(const QString& text, const QFont& font, double maxWidth) {
    return messages::tooltipTextWidth(text, font, maxWidth);
}

QString MessageKit::shareLinkText(const QString& url) {
    return messages::shareLinkText(url);
}

QString MessageKit::feedbackSource(const QString& fileID, int line) {
    return messages::feedbackSource(fileID, line);
}

void MessageKit::copy(const QString& text) {
    auto* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

bool MessageKit::openLink(const QString& url) {
    const QUrl link(url, QUrl::StrictMode);
    if (!link.isValid() || link.scheme().isEmpty()) {
        return false;
    }
    if (linkAction(link, {}).kind == LinkAction::Kind::confirm) {
        // No one asked the user here: an address of another scheme opens nothing.
        return false;
    }
    const auto action = MessageLinks::shared().activate(link);
    return action.kind != LinkAction::Kind::none;
}

bool MessageKit::openFile(const QString& path, bool attaching) {
    auto& links = MessageLinks::shared();
    const auto action =
        attaching ? links.openAttaching(path) : links.activate(QUrl::fromLocalFile(path));
    return action.kind != LinkAction::Kind::none && action.kind != LinkAction::Kind::confirm;
}

bool MessageKit::revealFile(const QString& path) {
    return MessageLinks::shared().reveal(path).kind == LinkAction::Kind::reveal;
}

bool MessageKit::openShareLink(const QString& url) {
    const QUrl link(url, QUrl::StrictMode);
    const QString scheme = link.scheme().toLower();
    if (!link.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        link.host().isEmpty()) {
        return false;
    }
    return openLink(url);
}

double MessageKit::hopLandingWait(double secondsSinceStart) {
    return messages::hopLandingWait(secondsSinceStart);
}

double MessageKit::hopRise(double phase, double begin) {
    return messages::hopRise(phase, begin);
}

void MessageKit::action(const QString& controlID, const QString& surface) {
    identity::NativeAnalytics::shared().action(controlID.toStdString(), surface.toStdString());
}

} // namespace torvane::messages

#include "moc_KitText.cpp" // NOLINT(bugprone-suspicious-include)
