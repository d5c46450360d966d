#include "Torvane/chat/ChatRowsModel.h"

#include <QStringList>
#include <algorithm>

namespace torvane::chat {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

const contracts::ChatMessage& ChatRowsModel::Source::at(std::size_t i) const {
    if (i < storedCount) {
        return record ? record->messages[i].get() : *lastMessage;
    }
    return pending[i - storedCount];
}

ChatRowsModel::ChatRowsModel(QObject* parent)
    : QAbstractListModel(parent) {}

ChatRowsModel::~ChatRowsModel() = default;

void ChatRowsModel::setChats(ChatModel* model) {
    if (model_ == model) {
        return;
    }
    for (const auto& c : connections_) {
        disconnect(c);
    }
    connections_.clear();
    model_ = model;
    if (model_) {
        for (auto signal : {&ChatModel::displayVersionChanged, &ChatModel::activityChanged,
                            &ChatModel::loadedChanged}) {
            connections_.push_back(connect(model_, signal, this, &ChatRowsModel::refresh));
        }
    }
    rebuild();
    emit chatsChanged();
}

void ChatRowsModel::setChatID(std::string chatID) {
    if (chatID_ == chatID) {
        return;
    }
    chatID_ = std::move(chatID);
    rebuild();
    emit chatIDChanged();
}

void ChatRowsModel::rebuild() {
    // Another chat: its rows replace the list as a whole.
    beginResetModel();
    rows_.clear();
    builder_.reset();
    source_ = Source{};
    endResetModel();
    refresh();
}

void ChatRowsModel::refresh() {
    if (!model_ || chatID_.empty()) {
        show({});
        return;
    }
    auto in = model_->rowInputs(chatID_);
    Source next{std::move(in.record), std::move(in.lastMessage), in.storedCount,
                std::move(in.pending)};

    // The first message that differs from those the builder was given.
    std::size_t first = 0;
    if (!builder_ || builder_->stoppedRequests() != in.stoppedRequests) {
        builder_.emplace(chatID_, std::move(in.stoppedRequests));
    } else {
        const std::size_t common = std::min(source_.size(), next.size());
        // The same record with the same cut: its messages are the same objects.
        if ((next.record && next.record == source_.record) ||
            (!next.record && !source_.record && next.lastMessage == source_.lastMessage)) {
            first = std::min({next.storedCount, source_.storedCount, common});
        }
        while (first < common && source_.at(first) == next.at(first)) {
            ++first;
        }
    }
    const bool messagesChanged =
        first < source_.size() || first < next.size() || builder_->messageCount() != next.size();
    if (messagesChanged) {
        const auto before = builder_->built();
        for (auto i = builder_->rewind(first); i < next.size(); ++i) {
            builder_->add(next.at(i));
        }
        built_ += builder_->built() - before;
    }
    source_ = std::move(next);
    const auto before = builder_->built();
    auto rows = builder_->rows();
    built_ += builder_->built() - before;
    show(ChatRows::withLiveTurn(std::move(rows), chatID_, in.live, &built_));
}

void ChatRowsModel::show(std::vector<ChatRowPointer> next) {
    const auto same = [](const ChatRowPointer& a, const ChatRowPointer& b) {
        return a == b || *a == *b;
    };
    // Rows that keep their place at either end are changed in place; what lies between them is
    // removed and inserted.
    std::size_t head = 0;
    std::vector<int> changed;
    while (head < rows_.size() && head < next.size() && rows_[head]->id == next[head]->id) {
        if (!same(rows_[head], next[head])) {
            changed.push_back(static_cast<int>(head));
        }
        ++head;
    }
    std::size_t tail = 0;
    while (tail < rows_.size() - head && tail < next.size() - head &&
           rows_[rows_.size() - 1 - tail]->id == next[next.size() - 1 - tail]->id) {
        if (!same(rows_[rows_.size() - 1 - tail], next[next.size() - 1 - tail])) {
            changed.push_back(static_cast<int>(next.size() - 1 - tail));
        }
        ++tail;
    }
    const auto oldMiddle = rows_.size() - head - tail;
    const auto newMiddle = next.size() - head - tail;
    if (oldMiddle > 0) {
        beginRemoveRows({}, static_cast<int>(head), static_cast<int>(head + oldMiddle - 1));
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(head),
                    rows_.begin() + static_cast<std::ptrdiff_t>(head + oldMiddle));
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, static_cast<int>(head), static_cast<int>(head + newMiddle - 1));
        rows_ = std::move(next);
        endInsertRows();
    } else {
        rows_ = std::move(next);
    }
    for (const int row : changed) {
        emit dataChanged(index(row), index(row));
    }
}

int ChatRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant ChatRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const auto& row = *rows_[static_cast<std::size_t>(index.row())];
    const auto* message = row.message ? &*row.message : nullptr;
    switch (role) {
    case IdRole:
        return q(row.id);
    case MessageIdRole:
        return message ? q(message->id) : QString();
    case AuthorRole:
        if (!message) {
            return QString();
        }
        return message->role == contracts::ChatRole::user ? QStringLiteral("user")
                                                          : QStringLiteral("assistant");
    case TextRole:
        return message ? q(message->text) : QString();
    case CreatedAtRole:
        return q(row.createdAt);
    case TurnIdRole:
        return message && message->turnId ? q(*message->turnId) : QString();
    case UpdatesRole: {
        QStringList updates;
        for (const auto& u : row.updates) {
            updates << q(u);
        }
        return updates;
    }
    case IsPlaceholderRole:
        return row.isPlaceholder();
    case IsStoppedRole:
        return row.isStopped;
    case IsInterruptedRole:
        return row.isInterrupted;
    case IsEarlierWorkRole:
        return row.isEarlierWork;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatRowsModel::roleNames() const {
    return {
        {IdRole, "rowId"},
        {MessageIdRole, "messageId"},
        {AuthorRole, "author"},
        {TextRole, "text"},
        {CreatedAtRole, "createdAt"},
        {TurnIdRole, "turnId"},
        {UpdatesRole, "updates"},
        {IsPlaceholderRole, "isPlaceholder"},
        {IsStoppedRole, "isStopped"},
        {IsInterruptedRole, "isInterrupted"},
        {IsEarlierWorkRole, "isEarlierWork"},
    };
}

} // namespace torvane::chat

#include "moc_ChatRowsModel.cpp"
