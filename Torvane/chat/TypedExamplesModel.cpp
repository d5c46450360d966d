#include "Torvane/chat/TypedExamplesModel.h"

#include "Torvane/chat/ChatTextReveal.h"
#include "Torvane/runtime/ContinuousTimerSource.h"

namespace torvane::chat {

namespace {

// One source for every composer's examples: a wait spans a suspend as the typing's clock does.
std::shared_ptr<runtime::TimerSource> sharedTimers() {
    static std::weak_ptr<runtime::TimerSource> shared;
    auto timers = shared.lock();
    if (!timers) {
        timers = std::make_shared<runtime::ContinuousTimerSource>();
        shared = timers;
    }
    return timers;
}

} // namespace

TypedExamplesModel::TypedExamplesModel(QObject* parent)
    : TypedExamplesModel(sharedTimers(), parent) {}

TypedExamplesModel::TypedExamplesModel(std::shared_ptr<runtime::TimerSource> timers,
                                       QObject* parent)
    : QObject(parent)
    , timers_(std::move(timers)) {}

TypedExamplesModel::~TypedExamplesModel() {
    if (timer_) {
        timers_->cancel(*timer_);
    }
}

void TypedExamplesModel::setExamples(const QStringList& examples) {
    if (examples_ == examples) {
        return;
    }
    examples_ = examples;
    emit examplesChanged();
    restart();
}

void TypedExamplesModel::setRunning(bool running) {
    if (running_ == running) {
        return;
    }
    running_ = running;
    emit runningChanged();
    restart();
}

void TypedExamplesModel::stop() {
    if (timer_) {
        timers_->cancel(*timer_);
        timer_.reset();
    }
}

void TypedExamplesModel::restart() {
    stop();
    if (running_ && !examples_.isEmpty()) {
        begin(0);
    } else {
        // Stopped, the text stays as it was; it is never seen until typing starts over.
        count_ = 0;
    }
}

void TypedExamplesModel::begin(int example) {
    example_ = example;
    count_ = characterCount(examples_.at(example_));
    setShown(0);
    // An empty example types nothing and holds at once.
    if (count_ == 0) {
        after(typeStep + hold, Stage::erasing);
    } else {
        after(typeStep, Stage::typing);
    }
}

void TypedExamplesModel::after(runtime::TimerSource::Duration delay, Stage stage) {
    stage_ = stage;
    timer_ = timers_->start(delay, [this] {
        timer_.reset();
        step();
    });
}

void TypedExamplesModel::step() {
    if (stage_ == Stage::typing) {
        setShown(shown_ + 1);
        if (shown_ < count_) {
            after(typeStep, Stage::typing);
        } else {
            after(typeStep + hold, Stage::erasing);
        }
        return;
    }
    if (shown_ == 0) {
        // Nothing was typed (an empty example): only the pause.
        stop();
        timer_ = timers_->start(pause, [this] {
            timer_.reset();
            begin((example_ + 1) % static_cast<int>(examples_.size()));
        });
        return;
    }
    setShown(shown_ - 1);
    if (shown_ > 0) {
        after(eraseStep, Stage::erasing);
    } else {
        timer_ = timers_->start(eraseStep + pause, [this] {
            timer_.reset();
            begin((example_ + 1) % static_cast<int>(examples_.size()));
        });
    }
}

void TypedExamplesModel::setShown(int shown) {
    shown_ = shown;
    const auto typed = characterPrefix(examples_.at(example_), shown_);
    if (typed != typed_) {
        typed_ = typed;
        emit typedChanged();
    }
}

} // namespace torvane::chat

#include "moc_TypedExamplesModel.cpp" // NOLINT(bugprone-suspicious-include)
