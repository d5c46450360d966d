#include "Torvane/home/peek/HomePeekControls.h"

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/peek/HomePeek.h"

namespace torvane::home::peek {

HomePeekControls::HomePeekControls(QObject* parent)
    : QObject(parent) {}

void HomePeekControls::setPeek(HomePeek* peek) {
    if (peek_ == peek) {
        return;
    }
    disconnect(modelWatch_);
    peek_ = peek;
    if (peek_) {
        modelWatch_ =
            connect(peek_, &HomePeek::modelChanged, this, &HomePeekControls::chatsChanged);
    }
    emit peekChanged();
    emit chatsChanged();
}

chat::ChatModel* HomePeekControls::chats() const {
    auto* model = peek_ ? peek_->model() : nullptr;
    return model ? &model->chat() : nullptr;
}

void HomePeekControls::userAction(const char* controlID, void (HomePeek::*perform)()) {
    if (!peek_) {
        return;
    }
    QPointer<HomePeek> peek = peek_;
    const auto run = [peek, perform] {
        if (peek) {
            (peek.data()->*perform)();
        }
    };
    if (auto* model = peek_->model()) {
        model->analytics().action(controlID, "home", {}, run);
    } else {
        run();
    }
}

void HomePeekControls::close() {
    if (peek_ && peek_->locksDraft()) {
        return;
    }
    userAction("HomePeek.close", &HomePeek::close);
}

void HomePeekControls::open() {
    userAction("HomePeek.expand", &HomePeek::show);
}

void HomePeekControls::appeared() {
    if (auto* model = peek_ ? peek_->model() : nullptr) {
        model->load();
    }
}

} // namespace torvane::home::peek

#include "moc_HomePeekControls.cpp" // NOLINT(bugprone-suspicious-include)
