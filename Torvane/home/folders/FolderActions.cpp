#include "Torvane/home/folders/FolderActions.h"

#include "Torvane/contracts/RecordCoding.h"

#include <QString>
#include <algorithm>
#include <boost/describe/class.hpp>
#include <cctype>
#include <map>

namespace torvane::home::organization::action {
BOOST_DESCRIBE_STRUCT(CreateFolder, (), (folder, chatId))
BOOST_DESCRIBE_STRUCT(RenameFolder, (), (folderId, name))
BOOST_DESCRIBE_STRUCT(DescribeFolder, (), (folderId, description))
BOOST_DESCRIBE_STRUCT(RecolorFolder, (), (folderId, color))
BOOST_DESCRIBE_STRUCT(RemoveFolder, (), (folderId))
BOOST_DESCRIBE_STRUCT(OrderFolders, (), (folderIds))
BOOST_DESCRIBE_STRUCT(FileChat, (), (chatId, folderId))
BOOST_DESCRIBE_STRUCT(DeclineFolder, (), (chatId, folderId))
BOOST_DESCRIBE_STRUCT(SetEnabled, (), (enabled))
BOOST_DESCRIBE_STRUCT(SetAssignment, (), (assignment))
BOOST_DESCRIBE_STRUCT(SetFolderMode, (), (folderMode))
BOOST_DESCRIBE_STRUCT(StartSort, (), (kind))
BOOST_DESCRIBE_STRUCT(UndoSort, (), ())
BOOST_DESCRIBE_STRUCT(DismissSort, (), ())
} // namespace torvane::home::organization::action

TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::CreateFolder)
TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::RenameFolder)
TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::DescribeFolder)
TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::RecolorFolder)
TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::RemoveFolder)
TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::OrderFolders)
TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::FileChat)
TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::DeclineFolder)
TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::SetEnabled)
TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::SetAssignment)
TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::SetFolderMode)
TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::StartSort)
TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::UndoSort)
TORVANE_DEFINE_RECORD_CODEC(torvane::home::organization::action::DismissSort)

namespace torvane::home::organization {

namespace {

// Folder names compare without regard to letter case; names are lowered as text, so that any
// letter with a lower-case form matches its capital.
std::string lowered(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}

// Changes one field of the first folder with the id; nothing when no folder has it or the
// field already holds the value.
template <class Change>
bool edit(Book& book, const std::string& folderID, Change change) {
    const auto at = std::find_if(book.folders.begin(), book.folders.end(),
                                 [&](const Folder& f) { return f.id == folderID; });
    if (at == book.folders.end()) {
        return false;
    }
    auto changed = *at;
    change(changed);
    if (changed == *at) {
        return false;
    }
    *at = std::move(changed);
    return true;
}

struct BookEdit {
    Book& book;

    bool operator()(const action::CreateFolder& a) const {
        if (book.folder(a.folder.id)) {
            return false;
        }
        const auto name = lowered(a.folder.name);
        const auto same = std::find_if(book.folders.begin(), book.folders.end(),
                                       [&](const Folder& f) { return lowered(f.name) == name; });
        if (same != book.folders.end()) {
            // The existing folder of that name takes the chat instead.
            if (!a.chatId) {
                return false;
            }
            const auto filed = book.folderOf.find(*a.chatId);
            if (filed != book.folderOf.end() && filed->second == same->id) {
                return false;
            }
            book.folderOf[*a.chatId] = same->id;
            return true;
        }
        book.folders.push_back(Folder::from(a.folder));
        if (a.chatId) {
            book.folderOf[*a.chatId] = a.folder.id;
        }
        return true;
    }
    bool operator()(const action::RenameFolder& a) const {
        return edit(book, a.folderId, [&](Folder& f) { f.name = a.name; });
    }
    bool operator()(const action::DescribeFolder& a) const {
        return edit(book, a.folderId, [&](Folder& f) { f.description = a.description; });
    }
    bool operator()(const action::RecolorFolder& a) const {
        return edit(book, a.folderId, [&](Folder& f) { f.color = a.color; });
    }
    bool operator()(const action::RemoveFolder& a) const {
        if (!book.folder(a.folderId)) {
            return false;
        }
        std::erase_if(book.folders, [&](const Folder& f) { return f.id == a.folderId; });
        std::erase_if(book.folderOf, [&](const auto& e) { return e.second == a.folderId; });
        std::erase_if(book.declinedFolders, [&](const auto& e) { return e.second == a.folderId; });
        return true;
    }
    bool operator()(const action::OrderFolders& a) const {
        std::map<std::string, std::size_t> position;
        for (std::size_t i = 0; i < a.folderIds.size(); ++i) {
            position.emplace(a.folderIds[i], i); // a repeated id keeps its first place
        }
        auto ordered = book.folders;
        std::stable_sort(ordered.begin(), ordered.end(), [&](const Folder& x, const Folder& y) {
            const auto px = position.find(x.id);
            const auto py = position.find(y.id);
            if (px == position.end() || py == position.end()) {
                return px != position.end() && py == position.end();
            }
            return px->second < py->second;
        });
        if (ordered == book.folders) {
            return false;
        }
        book.folders = std::move(ordered);
        return true;
    }
    bool operator()(const action::FileChat& a) const {
        if (a.folderId && !book.folder(a.folderId)) {
            return false;
        }
        const auto filed = book.folderOf.find(a.chatId);
        if (!a.folderId) {
            if (filed == book.folderOf.end()) {
                return false;
            }
            book.folderOf.erase(filed);
            return true;
        }
        if (filed != book.folderOf.end() && filed->second == *a.folderId) {
            return false;
        }
        book.folderOf[a.chatId] = *a.folderId;
        return true;
    }
    bool operator()(const action::DeclineFolder& a) const {
        const auto declined = book.declinedFolders.find(a.chatId);
        if (declined != book.declinedFolders.end() && declined->second == a.folderId) {
            return false;
        }
        book.declinedFolders[a.chatId] = a.folderId;
        return true;
    }
    template <class Other>
    bool operator()(const Other&) const {
        return false;
    }
};

} // namespace

runtime::JSONValue encode(const Action& action) {
    return std::visit(
        [](const auto& a) {
            auto out = contracts::encode(a);
            out.as_object()["type"] = std::string(a.type);
            return runtime::JSONValue::fromJSON(std::move(out));
        },
        action);
}

runtime::HomeOrganization::ActParameters actParameters(const std::vector<Action>& actions) {
    runtime::HomeOrganization::ActParameters parameters;
    parameters.actions.reserve(actions.size());
    for (const auto& a : actions) {
        parameters.actions.push_back(encode(a));
    }
    return parameters;
}

bool applyToBook(Book& book, const Action& action) {
    return std::visit(BookEdit{book}, action);
}

} // namespace torvane::home::organization
