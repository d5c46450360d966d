// Agent replies as message text shows them, each beside its limit in the same run:
//   - reply/render_50k: rendering a 50 KB reply (headers, lists, tables, code, a quote) to
//     styled text on a cache miss;
//   - limit/bare_parse_50k: its floor: cmark-gfm's parse of the same text with the same
//     extensions, and nothing else;
//   - reply/show_50k: what a view pays to show that reply the first time: render, lay into a
//     document, lay out at a message's width;
//   - limit/plain_layout_50k: its floor: the reply's characters as plain text in a document,
//     laid out at the same width;
//   - stream/append_lay_in/N: one small append to a reply of about N characters, laid in from
//     the changed paragraph and laid out, as the view does (usPerAppend; it should stay near
//     its floor at every N, not grow with the reply);
//   - limit/append_paragraph_alone/N: its floor: the changed paragraph alone, in a document of
//     its own;
//   - stream/append_lay_in_whole/N: the same append with the whole reply laid in again, what a
//     view without the tail update would pay;
//   - stream/append_render/N: one small append to a reply of about N characters rendered as a
//     view renders it, through the cache, which goes on from the reply's text before and reads
//     again only its last open block (usPerAppend; it should stay near its floor at every N);
//   - limit/append_render_paragraph_alone/N: its floor: the changed paragraph's Markdown
//     rendered alone;
//   - stream/append_render_whole/N: the same append with the whole reply read again, what
//     rendering cost before a reply was read again only from its last open block;
//   - stream/append/N: all of one append as a view takes it: rendered through the cache, laid
//     in from the changed paragraph, laid out (usPerAppend; near its floor at every N);
//   - limit/append_paragraph_render_alone/N: its floor: the changed paragraph's Markdown
//     rendered alone, laid into a document of its own and laid out;
//   - stream/2000_appends_50k: the 50 KB reply arriving in 2,000 appends, each rendered through
//     the cache and laid in;
//   - limit/2000_renders_50k: beside it, the 2,000 renderings alone, each reading the whole text
//     again (what every append cost before).

#include "Torvane/messages/MarkdownText.h"
#include "Torvane/messages/MessageDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <memory>
#include <vector>

using namespace torvane::messages;

namespace {

const FontFace base{QStringLiteral("Sans Serif"), 13.0};
constexpr double width = 640;

// One section of a long agent reply.
QString section(int i) {
    QString s = QStringLiteral("## Step %1: what I found\n\n").arg(i);
    s += QStringLiteral("I looked through the **shared folder** and the *recent mail* for the "
                        "quarterly numbers, then compared them with [last year's report]"
                        "(https://example.com/reports/%1). The figures in `summary.csv` match "
                        "the mail from Ana except for one line.\n\n")
             .arg(i);
    s += QStringLiteral("1. Opened the folder and listed the files\n"
                        "2. Read the three newest mails about the budget\n"
                        "   - the one from Ana has the corrected total\n"
                        "   - the one from Ben repeats the old figure\n"
                        "3. Wrote the comparison below\n\n");
    s += QStringLiteral("| Item | Q1 | Q2 | Change |\n|:-|-:|-:|:-:|\n");
    for (int r = 0; r < 6; ++r) {
        s += QStringLiteral("| Line %1 | %2 | %3 | +%4%% |\n")
                 .arg(r)
                 .arg(1000 + r * 37)
                 .arg(1100 + r * 41)
                 .arg(r + 2);
    }
    s += QStringLiteral("\n```python\nimport csv\nrows = list(csv.reader(open('summary.csv')))\n"
                        "print(sum(float(r[2]) for r in rows[1:]))\n```\n\n");
    s += QStringLiteral("> Note: the totals above leave out the travel budget, which Ana "
                        "sends separately.\n\n");
    return s;
}

const QString& reply50K() {
    static const QString text = [] {
        QString s = QStringLiteral("# Quarterly numbers\n\nHere is what I did.\n\n");
        for (int i = 1; s.toUtf8().size() < 50 * 1024; ++i) {
            s += section(i);
        }
        return s;
    }();
    return text;
}

// The limit: cmark-gfm's parse of the text with the same extensions, and nothing else.
void bareParse(benchmark::State& state) {
    const QByteArray utf8 = reply50K().toUtf8();
    cmark_gfm_core_extensions_ensure_registered();
    for (auto _ : state) {
        cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
        for (const char* name : {"table", "strikethrough", "tasklist", "autolink"}) {
            cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
        }
        cmark_parser_feed(parser, utf8.constData(), std::size_t(utf8.size()));
        cmark_node* document = cmark_parser_finish(parser);
        benchmark::DoNotOptimize(document);
        cmark_node_free(document);
        cmark_parser_free(parser);
    }
    state.SetBytesProcessed(state.iterations() * utf8.size());
}

// The renderer on a cache miss: parse, then the styling pass.
void renderReply(benchmark::State& state) {
    const QString& text = reply50K();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkdownText::parse(text, base));
    }
    state.SetBytesProcessed(state.iterations() * reply50K().toUtf8().size());
}

// What a view pays to show the reply the first time: render, lay into a document, lay out.
void showReply(benchmark::State& state) {
    const QString& text = reply50K();
    const TextPalette palette = TextPalette::fromApplication();
    for (auto _ : state) {
        QTextDocument document;
        MessageDocument laid(document);
        laid.apply(MarkdownText::parse(text, base), palette);
        document.setTextWidth(width);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
    state.SetBytesProcessed(state.iterations() * reply50K().toUtf8().size());
}

// Laying the reply's characters into a document as plain text, and laying it out.
void plainLayout(benchmark::State& state) {
    const QString text = MarkdownText::parse(reply50K(), base).text();
    for (auto _ : state) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setPlainText(text);
        document.setTextWidth(width);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
    state.SetBytesProcessed(state.iterations() * reply50K().toUtf8().size());
}

// ---- streaming --------------------------------------------------------------------------

constexpr int appendsPerRun = 100;
// A small append: a few words of the reply's last paragraph.
const QString chunk = QStringLiteral(" and a few more words");

// The reply cut to about `length` characters, at the end of a paragraph, with a paragraph
// that the appends then grow.
QString prefix(int length) {
    QString text = reply50K().left(length);
    text.truncate(text.lastIndexOf(QStringLiteral("\n\n")) + 2);
    return text + QStringLiteral("The reply goes on");
}

// Renderings of `appendsPerRun` successive appends to the reply cut at `length`.
std::vector<StyledText> appends(int length) {
    std::vector<StyledText> out;
    QString text = prefix(length);
    out.push_back(MarkdownText::parse(text, base));
    for (int i = 0; i < appendsPerRun; ++i) {
        text += chunk;
        out.push_back(MarkdownText::parse(text, base));
    }
    return out;
}

// Times `appendsPerRun` appends laid into a document that holds the reply, laid out after each
// as a view lays out before it draws.
template <class Apply>
void timeAppends(benchmark::State& state, const std::vector<StyledText>& steps, Apply apply) {
    const TextPalette palette = TextPalette::fromApplication();
    double total = 0;
    for (auto _ : state) {
        QTextDocument document;
        MessageDocument laid(document);
        laid.apply(steps.front(), palette);
        document.setTextWidth(width);
        document.documentLayout()->documentSize();
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 1; i < steps.size(); ++i) {
            apply(laid, document, steps[i], palette);
            benchmark::DoNotOptimize(document.documentLayout()->documentSize());
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.SetItemsProcessed(state.iterations() * appendsPerRun);
    state.counters["replyChars"] = double(steps.back().length());
    state.counters["usPerAppend"] = total * 1e6 / double(state.iterations() * appendsPerRun);
}

// One append laid in from the changed paragraph on (what the view does).
void appendLayIn(benchmark::State& state) {
    const auto steps = appends(int(state.range(0)));
    timeAppends(state, steps,
                [](MessageDocument& laid, QTextDocument&, const StyledText& next,
                   const TextPalette& palette) { laid.apply(next, palette); });
}

// The floor: laying out the changed paragraph alone, in a document of its own.
void appendParagraphAlone(benchmark::State& state) {
    const auto full = appends(int(state.range(0)));
    std::vector<StyledText> steps;
    for (const auto& step : full) {
        const int last = step.paragraphStart(step.length());
        steps.push_back(step.mid(last, step.length() - last));
    }
    timeAppends(state, steps,
                [](MessageDocument&, QTextDocument& document, const StyledText& next,
                   const TextPalette& palette) {
                    QTextDocument alone;
                    MessageDocument laid(alone);
                    laid.apply(next, palette);
                    alone.setTextWidth(width);
                    benchmark::DoNotOptimize(alone.documentLayout()->documentSize());
                    (void)document;
                });
}

// Without the tail update: every append lays in the whole reply.
void appendLayInWhole(benchmark::State& state) {
    const auto steps = appends(int(state.range(0)));
    timeAppends(state, steps,
                [](MessageDocument&, QTextDocument& document, const StyledText& next,
                   const TextPalette& palette) {
                    QTextDocument fresh;
                    MessageDocument laid(fresh);
                    laid.apply(next, palette);
                    fresh.setTextWidth(width);
                    benchmark::DoNotOptimize(fresh.documentLayout()->documentSize());
                    (void)document;
                });
}

// The reply cut as `prefix` does, named after `run` in its first line so that every run
// streams a reply of its own: the cache holds none of its texts, and the replies of earlier
// runs differ from it at once, as other messages do.
QString uniquePrefix(int length, int run) {
    return QStringLiteral("Reply %1\n\n").arg(run) + prefix(length);
}

// Times `appendsPerRun` appends of `chunk` to the reply cut at `length` (or to nothing but its
// last paragraph, when `alone`), each taken by `take` with the text so far.
template <class Take>
void timeStream(benchmark::State& state, bool alone, Take take) {
    const int length = int(state.range(0));
    double total = 0;
    int run = 0;
    qsizetype chars = 0;
    for (auto _ : state) {
        ++run;
        QString text =
            alone ? QStringLiteral("Reply %1 goes on").arg(run) : uniquePrefix(length, run);
        auto taker = take(text);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < appendsPerRun; ++i) {
            text += chunk;
            taker(text);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        chars = text.size();
    }
    state.SetItemsProcessed(state.iterations() * appendsPerRun);
    state.counters["markdownChars"] = double(chars);
    state.counters["usPerAppend"] = total * 1e6 / double(state.iterations() * appendsPerRun);
}

// Rendering an append through the cache, as a view does: it goes on from the text before.
void appendRender(benchmark::State& state) {
    timeStream(state, false, [](const QString& first) {
        MarkdownText::attributed(first, base);
        return [](const QString& text) {
            benchmark::DoNotOptimize(MarkdownText::attributed(text, base));
        };
    });
}

// The floor: the changed paragraph's Markdown rendered alone.
void appendRenderParagraphAlone(benchmark::State& state) {
    timeStream(state, true, [](const QString&) {
        return [](const QString& paragraph) {
            benchmark::DoNotOptimize(MarkdownText::parse(paragraph, base));
        };
    });
}

// Reading the whole reply again on every append.
void appendRenderWhole(benchmark::State& state) {
    timeStream(state, false, [](const QString&) {
        return
            [](const QString& text) { benchmark::DoNotOptimize(MarkdownText::parse(text, base)); };
    });
}

// All of an append as a view takes it: rendered through the cache, laid in from the changed
// paragraph, laid out.
struct Shown {
    QTextDocument document;
    MessageDocument laid{document};
    TextPalette palette = TextPalette::fromApplication();

    explicit Shown(const QString& markdown) {
        document.setTextWidth(width);
        show(markdown);
    }
    void show(const QString& markdown) {
        laid.apply(*MarkdownText::attributed(markdown, base), palette);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
};

void append(benchmark::State& state) {
    timeStream(state, false, [](const QString& first) {
        return [shown = std::make_shared<Shown>(first)](const QString& text) { shown->show(text); };
    });
}

// The floor: the changed paragraph rendered alone, laid into a document of its own and laid
// out.
void appendParagraphRenderAlone(benchmark::State& state) {
    timeStream(state, true, [](const QString&) {
        return [](const QString& paragraph) {
            QTextDocument alone;
            MessageDocument laid(alone);
            laid.apply(MarkdownText::parse(paragraph, base), TextPalette::fromApplication());
            alone.setTextWidth(width);
            benchmark::DoNotOptimize(alone.documentLayout()->documentSize());
        };
    });
}

// The whole stream: the 50 KB reply arriving in 2,000 appends, rendered through the cache and
// laid in each time.
void stream2000Appends(benchmark::State& state) {
    const QString& full = reply50K();
    const int appends = 2000;
    const TextPalette palette = TextPalette::fromApplication();
    for (auto _ : state) {
        QTextDocument document;
        document.setTextWidth(width);
        MessageDocument laid(document);
        for (int i = 1; i <= appends; ++i) {
            const QString text = full.left(int(qint64(full.size()) * i / appends));
            laid.apply(*MarkdownText::attributed(text, base), palette);
            benchmark::DoNotOptimize(document.documentLayout()->documentSize());
        }
    }
    state.SetItemsProcessed(state.iterations() * appends);
}

// Beside it: the same 2,000 renderings, each reading the whole text again, laid in nowhere.
void stream2000Renders(benchmark::State& state) {
    const QString& full = reply50K();
    const int appends = 2000;
    for (auto _ : state) {
        for (int i = 1; i <= appends; ++i) {
            const QString text = full.left(int(qint64(full.size()) * i / appends));
            benchmark::DoNotOptimize(MarkdownText::parse(text, base));
        }
    }
    state.SetItemsProcessed(state.iterations() * appends);
}

BENCHMARK(renderReply)->Name("reply/render_50k")->Unit(benchmark::kMillisecond);
BENCHMARK(bareParse)->Name("limit/bare_parse_50k")->Unit(benchmark::kMillisecond);
BENCHMARK(showReply)->Name("reply/show_50k")->Unit(benchmark::kMillisecond);
BENCHMARK(plainLayout)->Name("limit/plain_layout_50k")->Unit(benchmark::kMillisecond);
BENCHMARK(appendLayIn)
    ->Name("stream/append_lay_in")
    ->Arg(5000)
    ->Arg(25000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(appendParagraphAlone)
    ->Name("limit/append_paragraph_alone")
    ->Arg(5000)
    ->Arg(25000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(appendLayInWhole)
    ->Name("stream/append_lay_in_whole")
    ->Arg(5000)
    ->Arg(25000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(appendRender)
    ->Name("stream/append_render")
    ->Arg(5000)
    ->Arg(25000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(appendRenderParagraphAlone)
    ->Name("limit/append_render_paragraph_alone")
    ->Arg(5000)
    ->Arg(25000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(appendRenderWhole)
    ->Name("stream/append_render_whole")
    ->Arg(5000)
    ->Arg(25000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(append)
    ->Name("stream/append")
    ->Arg(5000)
    ->Arg(25000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(appendParagraphRenderAlone)
    ->Name("limit/append_paragraph_render_alone")
    ->Arg(5000)
    ->Arg(25000)
    ->Arg(50000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(stream2000Appends)
    ->Name("stream/2000_appends_50k")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(stream2000Renders)
    ->Name("limit/2000_renders_50k")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Fonts and documents need a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
