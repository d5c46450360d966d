#include "Torvane/home/data/HomeLogWords.h"

#include "Torvane/messages/MarkdownRuns.h"

#include <QCache>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <mutex>

namespace torvane::home {

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

bool isLineBreak(QChar c) {
    const auto u = c.unicode();
    return u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 ||
           u == 0x2029;
}
// White space that does not break a line: the space separators and the tab.
bool isBlank(QChar c) {
    return c == QChar('\t') || c.category() == QChar::Separator_Space;
}
QString trimBlanks(const QString& line) {
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line[start])) {
        ++start;
    }
    while (end > start && isBlank(line[end - 1])) {
        --end;
    }
    return line.mid(start, end - start);
}

// Numbering: digits (any numeric character) then "." or ")" then a space.
QString withoutNumbering(const QString& line) {
    qsizetype mark = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QChar('.') || line[i] == QChar(')')) {
            mark = i;
            break;
        }
    }
    if (mark <= 0 || mark + 1 >= line.size() || line[mark + 1] != QChar(' ')) {
        return line;
    }
    for (qsizetype i = 0; i < mark; ++i) {
        if (!line[i].isNumber()) {
            return line;
        }
    }
    return line.mid(mark + 2);
}

QString plainInline(const QString& paragraph) {
    const auto utf8 = paragraph.toUtf8();
    const auto runs = messages::parseMarkdownRuns(std::string_view(utf8.constData(), utf8.size()));
    if (!runs) {
        return paragraph;
    }
    QString out;
    for (const auto& run : *runs) {
        if (run.flags & (messages::softBreak | messages::lineBreak)) {
            out += QChar(' ');
        }
        out += run.text;
    }
    return out;
}

// The text with each run of ASCII white space (space, tab, line feed, vertical tab, form feed,
// carriage return) made one space and none at either end. Other spaces, such as a no-break
// space, are kept as written. Done by hand: a pattern was compiled for each new text the log
// read.
QString collapsedBlanks(const QString& text) {
    const auto blank = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    QString out;
    out.reserve(text.size());
    bool pending = false;
    for (const QChar c : text) {
        if (blank(c)) {
            pending = !out.isEmpty();
            continue;
        }
        if (pending) {
            out += QChar(' ');
            pending = false;
        }
        out += c;
    }
    return out;
}

qsizetype graphemeCount(const QString& text, qsizetype limit, qsizetype* cut) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == limit) {
            *cut = finder.position();
        }
    }
    return count;
}

// A text's abridged form, or none kept when it is the text itself, as for most messages short
// of a paragraph: those are not held twice. The cache knows a text by its digest rather than by
// a copy of it, so that it does not hold the message of every listed chat once more.
struct Abridged {
    QString text;
    bool same = false;
};
struct TextDigest {
    std::array<char, 32> bytes{};
    friend bool operator==(const TextDigest&, const TextDigest&) = default;
};
std::size_t qHash(const TextDigest& digest, std::size_t seed = 0) {
    return qHashBits(digest.bytes.data(), digest.bytes.size(), seed);
}
TextDigest digestOf(const std::string& text) {
    const auto sum = QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())),
                                              QCryptographicHash::Sha256);
    TextDigest digest;
    std::copy_n(sum.constData(), digest.bytes.size(), digest.bytes.begin());
    return digest;
}
struct AbridgedCache {
    std::mutex lock;
    QCache<TextDigest, Abridged> texts{5000};
};
AbridgedCache& abridgedTexts() {
    static AbridgedCache cache;
    return cache;
}

} // namespace

std::string HomeEcho::kind() const {
    static constexpr const char* names[] = {"ran",         "replied", "stopped",    "dismissed",
                                            "finished",    "failed",  "revised",    "answered",
                                            "sentToPhone", "asks",    "needsAccess"};
    return names[value.index()];
}

bool HomeEcho::isYours() const {
    return std::holds_alternative<Ran>(value) || std::holds_alternative<Replied>(value) ||
           std::holds_alternative<Stopped>(value) || std::holds_alternative<Dismissed>(value);
}

bool HomeEcho::carriesWords() const {
    return std::holds_alternative<Replied>(value) || std::holds_alternative<Answered>(value);
}

std::string HomeEcho::words(const std::optional<std::string>& said) const {
    return std::visit(
        Overloaded{
            [](const Failed& f) -> std::string {
                return f.error ? "Couldn't finish it \u00B7 " + *f.error : "Couldn't finish it";
            },
            [](const Asks& a) -> std::string { return "Asks: " + a.question; },
            [](const NeedsAccess& n) -> std::string {
                return "Needs " + std::string(contracts::displayName(n.access)) +
                       " access to keep going";
            },
            [](const Ran&) -> std::string { return "Ran it"; },
            [&](const Replied&) -> std::string { return said ? abridged(*said) : "Replied to it"; },
            [](const Stopped&) -> std::string { return "Stopped it"; },
            [](const Dismissed&) -> std::string { return "Dismissed it"; },
            [](const Finished&) -> std::string { return "Finished working on it"; },
            [](const Revised&) -> std::string { return "Updated it"; },
            [&](const Answered&) -> std::string { return said ? abridged(*said) : "Answered you"; },
            [](const SentToPhone&) -> std::string { return "Texted it to you"; },
        },
        value);
}

std::optional<std::string> HomeEcho::preview(const std::optional<std::string>& said) const {
    if (std::holds_alternative<Failed>(value) || std::holds_alternative<NeedsAccess>(value) ||
        std::holds_alternative<Stopped>(value) || std::holds_alternative<Dismissed>(value)) {
        return words(said);
    }
    if (const auto* asks = std::get_if<Asks>(&value)) {
        return abridged(asks->question);
    }
    if (std::holds_alternative<Replied>(value)) {
        return said ? std::optional<std::string>("You: " + abridged(*said)) : std::nullopt;
    }
    if (std::holds_alternative<Answered>(value)) {
        return said ? std::optional<std::string>(abridged(*said)) : std::nullopt;
    }
    return std::nullopt;
}

std::string HomeEcho::oneParagraph(const std::string& text) {
    const auto source = QString::fromStdString(text);
    QStringList kept;
    qsizetype start = 0;
    const auto takeLine = [&](qsizetype end) {
        auto line = trimBlanks(source.mid(start, end - start));
        while (!line.isEmpty() && (line[0] == QChar('>') || line[0] == QChar('#'))) {
            line = trimBlanks(line.mid(1));
        }
        for (const auto* marker : {"- ", "* ", "\u2022 ", "+ "}) {
            const auto m = QString::fromUtf8(marker);
            if (line.startsWith(m)) {
                line = line.mid(m.size());
            }
        }
        line = withoutNumbering(line);
        if (!line.isEmpty()) {
            kept << line;
        }
    };
    for (qsizetype i = 0; i < source.size(); ++i) {
        if (isLineBreak(source[i])) {
            takeLine(i);
            start = i + 1;
        }
    }
    takeLine(source.size());
    return kept.join(QChar(' ')).toStdString();
}

std::string HomeEcho::abridged(const std::string& text) {
    const auto key = digestOf(text);
    const auto whole = QString::fromStdString(text);
    auto& cache = abridgedTexts();
    {
        std::lock_guard guard(cache.lock);
        if (const auto* hit = cache.texts.object(key)) {
            return (hit->same ? whole : hit->text).toStdString();
        }
    }
    const auto paragraph = QString::fromStdString(oneParagraph(text));
    auto plain = collapsedBlanks(plainInline(paragraph));
    qsizetype cut = 0;
    if (graphemeCount(plain, 160, &cut) > 160) {
        plain = plain.left(cut) + QChar(0x2026);
    }
    {
        std::lock_guard guard(cache.lock);
        cache.texts.insert(key, plain == whole ? new Abridged{{}, true} : new Abridged{plain});
    }
    return plain.toStdString();
}

bool operator==(const HomeEcho& a, const HomeEcho& b) {
    if (a.value.index() != b.value.index()) {
        return false;
    }
    if (const auto* f = std::get_if<HomeEcho::Failed>(&a.value)) {
        return f->error == std::get<HomeEcho::Failed>(b.value).error;
    }
    if (const auto* q = std::get_if<HomeEcho::Asks>(&a.value)) {
        return q->question == std::get<HomeEcho::Asks>(b.value).question;
    }
    if (const auto* n = std::get_if<HomeEcho::NeedsAccess>(&a.value)) {
        return n->access == std::get<HomeEcho::NeedsAccess>(b.value).access;
    }
    return true;
}

std::optional<HomeRevisit> HomeRevisit::ending(const contracts::RevisionEntry& entry) {
    if (!entry.completedAt || !entry.status) {
        return std::nullopt;
    }
    const auto date = homeDate(*entry.completedAt);
    switch (*entry.status) {
    case contracts::ExecutionStatus::cancelled:
        return HomeRevisit{date, {HomeEcho::Stopped{}}, std::nullopt};
    case contracts::ExecutionStatus::failed:
        return HomeRevisit{date, {HomeEcho::Failed{entry.error}}, std::nullopt};
    case contracts::ExecutionStatus::succeeded:
        return HomeRevisit{date, {HomeEcho::Finished{}}, std::nullopt};
    case contracts::ExecutionStatus::pending:
    case contracts::ExecutionStatus::running:
        break;
    }
    return std::nullopt;
}

} // namespace torvane::home
