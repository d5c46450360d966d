// The transcript list's Qt Quick side over a model: what it keeps of each row's identity between
// listings.

#include "Torvane/messages/MessageListView.h"

#include <QAbstractListModel>
#include <QQmlComponent>
#include <QQmlEngine>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace torvane::messages;

namespace {

// Rows with string identities, each read as a new string, as the thread's model reads its rows'.
class IdentityModel : public QAbstractListModel {
public:
    static constexpr int idRole = Qt::UserRole + 1;

    std::vector<std::string> ids;

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(ids.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != idRole || index.row() < 0 || index.row() >= rowCount()) {
            return {};
        }
        return QString::fromStdString(ids[static_cast<std::size_t>(index.row())]);
    }
    QHash<int, QByteArray> roleNames() const override { return {{idRole, "rowId"}}; }

    void insert(std::size_t at, const std::string& id) {
        beginInsertRows({}, static_cast<int>(at), static_cast<int>(at));
        ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(at), id);
        endInsertRows();
    }
    void remove(std::size_t at) {
        beginRemoveRows({}, static_cast<int>(at), static_cast<int>(at));
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(at));
        endRemoveRows();
    }
    void rename(std::size_t at, const std::string& id) {
        ids[at] = id;
        const auto changed = index(static_cast<int>(at));
        emit dataChanged(changed, changed, {idRole});
    }
};

std::vector<std::string> keys(const std::vector<MessageListID>& ids) {
    std::vector<std::string> out;
    out.reserve(ids.size());
    for (const auto& id : ids) {
        out.push_back(id.isMessage() ? id.key.toStdString() : "<edge>");
    }
    return out;
}

// A list of 20-point rows under a header, 300 by 200.
std::unique_ptr<QObject> listView(QQmlEngine& engine) {
    qmlRegisterType<MessageListView>("MessageListViewTest", 1, 0, "MessageListView");
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport MessageListViewTest\n"
                      "MessageListView { width: 300; height: 200\n"
                      "    header: Item {}\n    delegate: Item { implicitHeight: 20 } }",
                      QUrl());
    std::unique_ptr<QObject> made(component.create());
    EXPECT_TRUE(made) << component.errorString().toStdString();
    return made;
}

// The list above over a model of string identities.
class MessageListViewRows : public testing::Test {
protected:
    QQmlEngine engine;
    std::unique_ptr<QObject> made = listView(engine);
    MessageListView* view = qobject_cast<MessageListView*>(made.get());
    IdentityModel model;
};

} // namespace

// A row that stays, wherever rows are added, removed or renamed around it, keeps the key it was
// listed with rather than a new copy read from the model at each listing (a long thread lists
// all its rows at each turn); a row added or renamed is listed with its new key.
TEST_F(MessageListViewRows, ARowThatStaysKeepsTheKeyItWasListedWith) {
    ASSERT_TRUE(view);
    model.ids = {"a", "b", "c", "d"};
    view->setModel(&model);
    ASSERT_TRUE(view->layout());

    const struct {
        const char* step;
        std::function<void()> change;
        std::vector<std::string> listed;
        std::vector<std::string> fresh;
    } steps[] = {
        {"added at the end",
         [&] { model.insert(4, "e"); },
         {"<edge>", "a", "b", "c", "d", "e"},
         {"e"}},
        {"added at the start",
         [&] { model.insert(0, "z"); },
         {"<edge>", "z", "a", "b", "c", "d", "e"},
         {"z"}},
        {"added between",
         [&] { model.insert(3, "m"); },
         {"<edge>", "z", "a", "b", "m", "c", "d", "e"},
         {"m"}},
        {"removed", [&] { model.remove(1); }, {"<edge>", "z", "b", "m", "c", "d", "e"}, {}},
        {"renamed", [&] { model.rename(2, "n"); }, {"<edge>", "z", "b", "n", "c", "d", "e"}, {"n"}},
    };
    for (const auto& [step, change, listed, fresh] : steps) {
        SCOPED_TRACE(step);
        const auto before = view->layout()->listed();
        change();
        const auto& after = view->layout()->listed();
        ASSERT_EQ(keys(after), listed);
        for (const auto& id : after) {
            if (!id.isMessage()) {
                continue;
            }
            const auto kept = std::find_if(before.begin(), before.end(), [&](const auto& old) {
                return old.isMessage() && old.key == id.key;
            });
            const bool isFresh =
                std::find(fresh.begin(), fresh.end(), id.key.toStdString()) != fresh.end();
            if (isFresh) {
                EXPECT_EQ(kept, before.end()) << id.key.toStdString();
            } else {
                ASSERT_NE(kept, before.end()) << id.key.toStdString();
                EXPECT_EQ(id.key.constData(), kept->key.constData())
                    << id.key.toStdString() << " was read anew";
            }
        }
    }
}

// A row that leaves its place and comes back is read anew from the model; once its height has
// been measured, it takes the key that height is kept under rather than holding a second copy of
// the same key for as long as it stays. A row never measured keeps the key read.
TEST_F(MessageListViewRows, ARowThatComesBackTakesTheKeyItsMeasuredHeightIsKeptUnder) {
    ASSERT_TRUE(view);
    model.ids = {"a", "b", "c"};
    view->setModel(&model);
    auto* layout = view->layout();
    ASSERT_TRUE(layout);
    ASSERT_EQ(keys(layout->listed()), (std::vector<std::string>{"<edge>", "a", "b", "c"}));
    const auto c = layout->listed()[3];
    layout->reportHeight(c, 40, 300);
    layout->layoutPass();
    ASSERT_TRUE(layout->measured(c));

    model.remove(2);
    model.remove(1);
    model.insert(1, "b");
    model.insert(2, "c");
    const auto& listed = layout->listed();
    ASSERT_EQ(keys(listed), (std::vector<std::string>{"<edge>", "a", "b", "c"}));
    const auto* measured = layout->measuredID(listed[3]);
    ASSERT_TRUE(measured);
    EXPECT_EQ(listed[3].key.constData(), measured->key.constData()) << "c holds its key twice";
    EXPECT_EQ(layout->measuredID(listed[2]), nullptr);
    EXPECT_EQ(listed[2].key, QStringLiteral("b"));
}
