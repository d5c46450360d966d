// The meeting page's transcript, a text of 2,000 lines that then grows by 100 arriving lines,
// each beside its limit in the same run:
//   - transcript/arriving_line: one arriving line as the page takes it: the text updated from
//     its last entry on and laid into the view's document from the first changed paragraph
//     (usPerLine; the counter paragraphsReplaced tells how many of the paragraphs already laid
//     in were laid in again per line: it should be 1, the entry that was last);
//   - limit/bare_line: its floor: the styled text of that line alone, built and laid into a
//     document of its own (the arriving line should cost within 3 times this);
//   - transcript/arriving_line_text: the text's part of it alone, laid in nowhere;
//   - limit/bare_line_text: its floor: the styled text of that line alone (within 3 times);
//   - transcript/open_2000: opening the page: the text of the 2,000 lines built by the page;
//   - limit/bare_build_2000: its floor: the same text built once, bare (opening should cost
//     within 2 times this).

#include "Torvane/meetings/MeetingText.h"
#include "Torvane/messages/MessageDocument.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace torvane;
using namespace torvane::meetings;

const Instant start = Instant(std::chrono::seconds(1'780'000'000));

std::string lineAt(int i) {
    static const char* sources[] = {"mic", "sys audio", "room"};
    static const char* said[] = {
        "Shall we start with the onboarding screens and the order of the steps?",
        "Yes, I looked at the three-step version again this morning.",
        "The skip button should stay on every step, I think.",
    };
    char clock[16];
    std::snprintf(clock, sizeof clock, "[%02d:%02d:%02d]", 9 + (i / 3600) % 12, (i / 60) % 60,
                  i % 60);
    return std::string(clock) + " " + sources[i % 3] + ": " + said[i % 3];
}

std::vector<std::string> linesUpTo(int n) {
    std::vector<std::string> lines;
    lines.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        lines.push_back(lineAt(i));
    }
    return lines;
}

const MeetingText::TimeText& timeText() {
    static const MeetingText::TimeText time = [](int h, int m) {
        return MeetingText::meetingTimeText(start, h, m);
    };
    return time;
}

const messages::TextPalette palette{Qt::black, Qt::gray, Qt::lightGray, Qt::blue, Qt::gray};

void arrivingLine(benchmark::State& state) {
    const int base = 2000;
    const int arriving = 100;
    double replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto lines = linesUpTo(base);
        MeetingText::TranscriptBuilder builder;
        QTextDocument document;
        messages::MessageDocument laid(document);
        laid.apply(builder.update(lines, 1, start), palette);
        state.ResumeTiming();
        for (int i = 0; i < arriving; ++i) {
            state.PauseTiming();
            const auto before = laid.text().paragraphs();
            lines.push_back(lineAt(base + i));
            state.ResumeTiming();
            const auto change = laid.apply(builder.update(lines, 1, start), palette);
            state.PauseTiming();
            // The paragraphs already laid in that were laid in again: those reaching the first
            // changed character.
            const int from = change ? change->from : laid.text().length();
            for (const auto& p : before) {
                replaced += p.start + p.length >= from ? 1 : 0;
            }
            state.ResumeTiming();
        }
    }
    state.counters["paragraphsReplaced"] =
        benchmark::Counter(replaced / double(state.iterations() * arriving));
    state.counters["usPerLine"] =
        benchmark::Counter(double(state.iterations() * arriving),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The styled text's part alone: the update from the last entry on, laid in nowhere.
void arrivingLineText(benchmark::State& state) {
    const int base = 2000;
    const int arriving = 100;
    for (auto _ : state) {
        state.PauseTiming();
        auto lines = linesUpTo(base);
        MeetingText::TranscriptBuilder builder;
        builder.update(lines, 1, start);
        state.ResumeTiming();
        for (int i = 0; i < arriving; ++i) {
            lines.push_back(lineAt(base + i));
            benchmark::DoNotOptimize(builder.update(lines, 1, start));
        }
    }
    state.counters["usPerLine"] =
        benchmark::Counter(double(state.iterations() * arriving),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void bareLineText(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            MeetingText::transcriptText({lineAt(2000 + (i++ % 100))}, 1, timeText()));
    }
}

void bareLine(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        QTextDocument document;
        messages::MessageDocument laid(document);
        benchmark::DoNotOptimize(laid.apply(
            MeetingText::transcriptText({lineAt(2000 + (i++ % 100))}, 1, timeText()), palette));
    }
    state.counters["usPerLine"] = benchmark::Counter(
        double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void open2000(benchmark::State& state) {
    const auto lines = linesUpTo(2000);
    for (auto _ : state) {
        MeetingText::TranscriptBuilder builder;
        benchmark::DoNotOptimize(builder.update(lines, 1, start));
    }
}

void bareBuild2000(benchmark::State& state) {
    const auto lines = linesUpTo(2000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MeetingText::transcriptText(lines, 1, timeText()));
    }
}

BENCHMARK(arrivingLine)->Name("transcript/arriving_line")->Unit(benchmark::kMillisecond);
BENCHMARK(bareLine)->Name("limit/bare_line")->Unit(benchmark::kMicrosecond);
BENCHMARK(arrivingLineText)->Name("transcript/arriving_line_text")->Unit(benchmark::kMillisecond);
BENCHMARK(bareLineText)->Name("limit/bare_line_text")->Unit(benchmark::kMicrosecond);
BENCHMARK(open2000)->Name("transcript/open_2000")->Unit(benchmark::kMillisecond);
BENCHMARK(bareBuild2000)->Name("limit/bare_build_2000")->Unit(benchmark::kMillisecond);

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
