#include "Torvane/meetings/MeetingText.h"

#include "Torvane/home/window/HomeFonts.h"
#include "Torvane/kit/Theme.h"
#include "Torvane/messages/MessageDocument.h"
#include "Torvane/messages/TimeText.h"

#include <QTimeZone>
#include <array>
#include <chrono>

namespace torvane::meetings::MeetingText {

using messages::ColorRole;
using messages::FontFace;
using messages::ParagraphStyle;
using messages::StyledText;
using messages::TextAttributes;

namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'-' || c == u'_';
}

// Punctuation that ends a sentence rather than an address.
bool isTrailing(QChar c) {
    return QStringLiteral(".,;:!?'\"").contains(c);
}

bool isSchemeChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'+' || c == u'.' || c == u'-';
}

// A host name of two labels or more whose last is letters only, at least two.
bool isDomain(QStringView host) {
    const auto labels = host.split(u'.');
    if (labels.size() < 2) {
        return false;
    }
    for (const auto& label : labels) {
        if (label.isEmpty() || label.startsWith(u'-') || label.endsWith(u'-')) {
            return false;
        }
        for (const QChar c : label) {
            if (!c.isLetterOrNumber() && c != u'-') {
                return false;
            }
        }
    }
    const auto& top = labels.last();
    if (top.size() < 2) {
        return false;
    }
    for (const QChar c : top) {
        if (!c.isLetter()) {
            return false;
        }
    }
    return true;
}

// What a word of a text opens as, if it is an address: a scheme's URL, an e-mail address, a
// bare domain (optionally with a path).
std::optional<QUrl> linkOf(QStringView word) {
    if (const auto colon = word.indexOf(u"://"); colon > 0) {
        const auto scheme = word.left(colon);
        if (!scheme.front().isLetter()) {
            return std::nullopt;
        }
        for (const QChar c : scheme) {
            if (!isSchemeChar(c)) {
                return std::nullopt;
            }
        }
        const QUrl url(word.toString(), QUrl::TolerantMode);
        if (!url.isValid() || url.host().isEmpty()) {
            return std::nullopt;
        }
        return url;
    }
    if (const auto at = word.indexOf(u'@'); at > 0) {
        if (word.indexOf(u'/') >= 0 || word.indexOf(u'@', at + 1) >= 0) {
            return std::nullopt;
        }
        for (const QChar c : word.left(at)) {
            if (!c.isLetterOrNumber() && !QStringLiteral(".+-_%").contains(c)) {
                return std::nullopt;
            }
        }
        if (!isDomain(word.mid(at + 1))) {
            return std::nullopt;
        }
        return QUrl(QStringLiteral("mailto:") + word.toString());
    }
    const auto slash = word.indexOf(u'/');
    const auto host = slash < 0 ? word : word.left(slash);
    if (!isDomain(host)) {
        return std::nullopt;
    }
    const QUrl url(QStringLiteral("http://") + word.toString(), QUrl::TolerantMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

} // namespace

std::vector<FoundLink> findLinks(const QString& text) {
    std::vector<FoundLink> found;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        int start = i;
        while (i < n && !text[i].isSpace()) {
            ++i;
        }
        int end = i;
        // Brackets and quotes around a word are not part of it, nor a sentence's punctuation.
        while (start < end && QStringLiteral("([{<\"'").contains(text[start])) {
            ++start;
        }
        while (end > start) {
            const QChar last = text[end - 1];
            if (isTrailing(last) || last == u'>' || last == u']' || last == u'}') {
                --end;
                continue;
            }
            if (last == u')') {
                const auto word = QStringView(text).mid(start, end - start);
                if (word.count(u'(') < word.count(u')')) {
                    --end;
                    continue;
                }
            }
            break;
        }
        if (end <= start ||
            (!isWordChar(text[end - 1]) && text[end - 1] != u'/' && text[end - 1] != u')')) {
            continue;
        }
        if (auto url = linkOf(QStringView(text).mid(start, end - start))) {
            found.push_back({{start, end - start}, *url});
        }
    }
    return found;
}

bool marksLink(const FoundLink& link, const QString& text) {
    const QString scheme = link.url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https") {
        return false;
    }
    return text.mid(link.range.location, link.range.length)
        .startsWith(QStringLiteral("http"), Qt::CaseInsensitive);
}

std::optional<QDateTime> meetingTime(Instant startedAt, int hour, int minute) {
    using namespace std::chrono;
    const qint64 startMs = duration_cast<milliseconds>(startedAt.time_since_epoch()).count();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate day = QDateTime::fromMSecsSinceEpoch(startMs, zone).date();
    const QTime clock(hour, minute);
    if (!day.isValid() || !clock.isValid()) {
        return std::nullopt;
    }
    // The wall time read as if it were UTC, then each offset the zone has around it tried: the
    // earliest instant that shows that wall time is the first of a repeated hour.
    const qint64 wall = QDateTime(day, clock, QTimeZone::utc()).toMSecsSinceEpoch();
    std::optional<qint64> at;
    for (const qint64 probe : {wall - 86'400'000, wall + 86'400'000}) {
        const qint64 offset =
            qint64(zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(probe, QTimeZone::utc()))) *
            1000;
        const qint64 candidate = wall - offset;
        const qint64 shown = qint64(zone.offsetFromUtc(
                                 QDateTime::fromMSecsSinceEpoch(candidate, QTimeZone::utc()))) *
                             1000;
        if (shown == offset && (!at || candidate < *at)) {
            at = candidate;
        }
    }
    if (!at) {
        // The clock skips it: the next time that exists is the moment of the change.
        const qint64 before = qint64(zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(
                                  wall - 86'400'000, QTimeZone::utc()))) *
                              1000;
        const auto change = zone.nextTransition(
            QDateTime::fromMSecsSinceEpoch(wall - before - 86'400'000, QTimeZone::utc()));
        if (!change.atUtc.isValid()) {
            return std::nullopt;
        }
        at = change.atUtc.toMSecsSinceEpoch();
    }
    QDateTime result = QDateTime::fromMSecsSinceEpoch(*at, zone);
    if (*at < startMs - 3'600'000) {
        const QDateTime next = result.addDays(1);
        if (next.isValid()) {
            result = next;
        }
    }
    return result;
}

QString meetingTimeText(Instant startedAt, int hour, int minute) {
    const auto at = meetingTime(startedAt, hour, minute);
    return at ? messages::timeOfDayText(at->time()) : QString();
}

double points(double homeLength) {
    return homeLength / messages::MessageDocument::pixelsPerPoint();
}

FontFace font(const char* style, double zoom) {
    const auto named = home::HomeFonts::styleNamed(style);
    FontFace face;
    face.family = messages::Theme::shared().fontFamily();
    face.pointSize = points(home::HomeFonts::zoomedSize(named, zoom));
    face.bold = home::HomeFonts::ownWeight(named) >= QFont::DemiBold;
    return face;
}

namespace {

std::shared_ptr<const ParagraphStyle> spacing(double homeLength) {
    auto style = std::make_shared<ParagraphStyle>();
    style->paragraphSpacing = points(homeLength);
    return style;
}

TextAttributes attributes(const FontFace& face, ColorRole color,
                          std::shared_ptr<const ParagraphStyle> paragraph) {
    TextAttributes a;
    a.font = face;
    a.foreground = {color};
    a.paragraph = std::move(paragraph);
    return a;
}

struct Section {
    const char* title;
    const std::vector<std::string>* items;
    bool marksLinks;
};

} // namespace

StyledText notesText(const Meeting& meeting, const QString& summary, double zoom) {
    StyledText text;
    const FontFace body = font("body", zoom);
    const auto sectionEnd = spacing(18);
    const auto line = spacing(6);
    text.append(summary + u'\n', attributes(body, ColorRole::label, sectionEnd));

    const std::array<Section, 4> sections{{
        {"Decisions", &meeting.decisions, false},
        {"Action items", &meeting.actionItems, false},
        {"Open questions", &meeting.openQuestions, false},
        {"From outside the meeting", &meeting.related, true},
    }};
    for (const auto& section : sections) {
        if (section.items->empty()) {
            continue;
        }
        text.append(QString::fromUtf8(section.title) + u'\n',
                    attributes(font("headline", zoom), ColorRole::label, line));
        const std::size_t n = section.items->size();
        for (std::size_t i = 0; i < n; ++i) {
            auto style = std::make_shared<ParagraphStyle>(i + 1 == n ? *sectionEnd : *line);
            style->headIndent = 1.4 * body.pointSize;
            style->firstLineHeadIndent = style->headIndent - 1.4 * body.pointSize;
            style->tabStops = {style->headIndent};
            text.append(QStringLiteral("\u2022\t"),
                        attributes(body, ColorRole::secondaryLabel, style));
            const QString item = QString::fromStdString((*section.items)[i]);
            const auto plain = attributes(body, ColorRole::label, style);
            if (!section.marksLinks) {
                text.append(item + u'\n', plain);
                continue;
            }
            int at = 0;
            for (const auto& link : findLinks(item)) {
                if (!marksLink(link, item)) {
                    continue;
                }
                text.append(item.mid(at, link.range.location - at), plain);
                auto linked = plain;
                linked.foreground = {ColorRole::controlAccent};
                linked.link = link.url;
                text.append(item.mid(link.range.location, link.range.length), linked);
                at = link.range.end();
            }
            text.append(item.mid(at) + u'\n', plain);
        }
    }
    if (!text.isEmpty()) {
        text = text.left(text.length() - 1);
    }
    return text;
}

std::optional<TranscriptLine> readLine(const QString& line) {
    // "[hh:mm:ss] source: text", the whole line.
    auto digit = [&](int i) { return i < line.size() && line[i] >= u'0' && line[i] <= u'9'; };
    if (line.size() < 11 || line[0] != u'[' || !digit(1) || !digit(2) || line[3] != u':' ||
        !digit(4) || !digit(5) || line[6] != u':' || !digit(7) || !digit(8) || line[9] != u']' ||
        line[10] != u' ') {
        return std::nullopt;
    }
    struct Source {
        QLatin1StringView word;
        const char* label;
    };
    static constexpr std::array<Source, 3> sources{{
        {QLatin1StringView("mic: "), "Your mic"},
        {QLatin1StringView("room: "), "Room audio"},
        {QLatin1StringView("sys audio: "), "Call audio"},
    }};
    const QStringView rest = QStringView(line).mid(11);
    for (const auto& source : sources) {
        if (!rest.startsWith(source.word)) {
            continue;
        }
        const QStringView spoken = rest.mid(source.word.size());
        // The spoken text runs to the line's end, never over a line break.
        for (const QChar c : spoken) {
            if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) ||
                c == QChar(0x85)) {
                return std::nullopt;
            }
        }
        return TranscriptLine{QString::fromLatin1(source.label),
                              (line[1].unicode() - u'0') * 10 + (line[2].unicode() - u'0'),
                              (line[4].unicode() - u'0') * 10 + (line[5].unicode() - u'0'),
                              spoken.toString()};
    }
    return std::nullopt;
}

namespace {

struct TranscriptStyles {
    TextAttributes label;
    TextAttributes time;
    TextAttributes entry;
    TextAttributes last;

    explicit TranscriptStyles(double zoom) {
        const auto header = spacing(2);
        label = attributes(font("headline", zoom), ColorRole::label, header);
        time = attributes(font("caption", zoom), ColorRole::secondaryLabel, header);
        entry = attributes(font("body", zoom), ColorRole::label, spacing(12));
        last = attributes(font("body", zoom), ColorRole::label, nullptr);
    }
};

// Appends one line's entry; returns where its text begins.
int appendEntry(StyledText& text, const TranscriptStyles& styles, const QString& line, bool last,
                const TimeText& time, QString* spoken = nullptr) {
    QString said = line;
    if (auto read = readLine(line)) {
        text.append(read->label, styles.label);
        text.append(QStringLiteral("  ") + time(read->hour, read->minute) + u'\n', styles.time);
        said = std::move(read->text);
    }
    const int start = text.length();
    if (spoken) {
        *spoken = said;
    }
    if (last) {
        text.append(said, styles.last);
    } else {
        text.append(said + u'\n', styles.entry);
    }
    return start;
}

} // namespace

StyledText transcriptText(const std::vector<std::string>& lines, double zoom,
                          const TimeText& time) {
    StyledText text;
    const TranscriptStyles styles(zoom);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        appendEntry(text, styles, QString::fromStdString(lines[i]), i + 1 == lines.size(), time);
    }
    return text;
}

const StyledText& TranscriptBuilder::update(const std::vector<std::string>& lines, double zoom,
                                            Instant startedAt) {
    const bool sameSetting = zoom == zoom_ && startedAt_ == startedAt;
    const bool grew = sameSetting && !lines_.empty() && lines.size() > lines_.size() &&
                      std::equal(lines_.begin(), lines_.end(), lines.begin());
    if (sameSetting && lines == lines_) {
        rebuilt_ = false;
        changed_ = false;
        return text_;
    }
    changed_ = true;
    if (!sameSetting) {
        time_ = [startedAt](int hour, int minute) {
            return meetingTimeText(startedAt, hour, minute);
        };
    }
    const TranscriptStyles styles(zoom);
    std::size_t from = 0;
    if (grew) {
        // The last entry gains its line feed and the spacing after it.
        text_ = text_.left(lastTextStart_);
        text_.append(lastText_ + u'\n', styles.entry);
        from = lines_.size();
    } else {
        text_ = StyledText();
    }
    rebuilt_ = !grew;
    for (std::size_t i = from; i < lines.size(); ++i) {
        lastTextStart_ = appendEntry(text_, styles, QString::fromStdString(lines[i]),
                                     i + 1 == lines.size(), time_, &lastText_);
    }
    if (grew) {
        lines_.insert(lines_.end(), lines.begin() + std::ptrdiff_t(from), lines.end());
    } else {
        lines_ = lines;
    }
    zoom_ = zoom;
    startedAt_ = startedAt;
    return text_;
}

} // namespace torvane::meetings::MeetingText
