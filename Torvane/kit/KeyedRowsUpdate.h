#pragma once

// Brings a list model's rows to a new list by their keys, in as few of the model's steps as it
// can: the rows no longer listed go first, from the end, a run of neighbours as one removal; a
// row listed further down moves up, and a row that went down past several rows after it (which
// stay in their order) moves down, in one step either way; a run of new rows goes in as one
// insertion; a kept row whose value changed is replaced in place. Views then keep their
// delegates (and what the user was doing in them) for every row that stays.
//
// `steps` is the model's own side, since only a model may announce its changes:
//   beginRemove(first, last), endRemove(), beginMove(from, to) (`to` as Qt's beginMoveRows
//   takes it: the row before which the moved row goes, counted before the move), endMove(),
//   beginInsert(first, last), endInsert() and changed(row) (after the row was replaced); and
//   where the model wants them, inserted(row) (after it went in), carry(shown, next) (before
//   a kept row is compared with its new value: what the shown row holds that the new one should
//   keep) and replace(shown, next) (makes a changed kept row its new value, in place of a move).
// `same(shown, next)` says whether a kept row shows what its new value would (==, unless given);
// a row that does keeps its old value. Keys are unique in `next`: a caller whose list may repeat
// one drops or renames the repeats first.

#include <QHashFunctions>
#include <QtGlobal>
#include <algorithm>
#include <boost/unordered/unordered_flat_map.hpp>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace torvane::kit {

namespace detail {
// The standard hash where the key has one, Qt's otherwise (a QString key).
struct KeyHash {
    template <typename K>
    std::size_t operator()(const K& key) const {
        if constexpr (requires { std::hash<K>{}(key); }) {
            return std::hash<K>{}(key);
        } else {
            return qHash(key);
        }
    }
};
} // namespace detail

struct KeyedRowsChanges {
    int inserted = 0;
    int removed = 0;
    int moved = 0;
    int changed = 0;
};

template <typename Row, typename KeyOf, typename Steps, typename Same = std::equal_to<>>
KeyedRowsChanges updateKeyedRows(std::vector<Row>& rows, std::vector<Row>& next, KeyOf keyOf,
                                 Steps& steps, Same same = {}) {
    using Key = std::decay_t<decltype(keyOf(next.front()))>;
    KeyedRowsChanges changes;
    // Both indexes are made at every update of a long list: each in one table, not a block a row.
    using Index = boost::unordered_flat_map<Key, qsizetype, detail::KeyHash>;
    // Where each key is wanted in `next` (its first place).
    Index wanted;
    wanted.reserve(next.size());
    for (qsizetype r = 0; r < qsizetype(next.size()); ++r) {
        wanted.emplace(keyOf(next[r]), r);
    }
    for (auto row = qsizetype(rows.size()) - 1; row >= 0; --row) {
        if (wanted.contains(keyOf(rows[row]))) {
            continue;
        }
        auto first = row;
        while (first > 0 && !wanted.contains(keyOf(rows[first - 1]))) {
            --first;
        }
        steps.beginRemove(int(first), int(row));
        rows.erase(rows.begin() + first, rows.begin() + row + 1);
        steps.endRemove();
        changes.removed += int(row - first + 1);
        row = first;
    }
    Index at;
    const auto reindex = [&](qsizetype from) {
        at.clear();
        for (qsizetype r = from; r < qsizetype(rows.size()); ++r) {
            at.emplace(keyOf(rows[r]), r);
        }
    };
    // Set once a move or an insertion shifted the rows below it, so that `at` is redone before
    // it is read again. It is first made where it is first read, from that row on: rows that
    // stay where they were (a long list that gains a row at its end) never need it.
    bool stale = true;
    const auto update = [&](qsizetype row, Row& value) {
        if constexpr (requires { steps.carry(rows[row], value); }) {
            steps.carry(rows[row], value);
        }
        if (!same(rows[row], value)) {
            if constexpr (requires { steps.replace(rows[row], value); }) {
                steps.replace(rows[row], value);
            } else {
                rows[row] = std::move(value);
            }
            ++changes.changed;
            steps.changed(int(row));
        }
    };
    // Moves one row from `from` to `to` (its place after the move).
    const auto moveRow = [&](qsizetype from, qsizetype to) {
        steps.beginMove(int(from), int(to > from ? to + 1 : to));
        auto moved = std::move(rows[from]);
        rows.erase(rows.begin() + from);
        rows.insert(rows.begin() + to, std::move(moved));
        steps.endMove();
        ++changes.moved;
        stale = true;
    };
    for (qsizetype row = 0; row < qsizetype(next.size()); ++row) {
        auto& value = next[row];
        if (row < qsizetype(rows.size()) && keyOf(rows[row]) == keyOf(value)) {
            update(row, value);
            continue;
        }
        // The row here is wanted further down and the next row is the one wanted here: the row
        // here went down, and it moves down in one step, rather than each row after it moving up
        // past it.
        if (row + 1 < qsizetype(rows.size()) && keyOf(rows[row + 1]) == keyOf(value)) {
            const auto down = wanted.find(keyOf(rows[row]));
            // (Two rows that trade places are one move either way: the lower one moves up.)
            if (down != wanted.end() && down->second > row + 1) {
                moveRow(row, std::min(down->second, qsizetype(rows.size()) - 1));
                update(row, value);
                continue;
            }
        }
        if (stale) {
            reindex(row);
            stale = false;
        }
        const auto found = at.find(keyOf(value));
        if (found != at.end() && found->second > row) {
            moveRow(found->second, row);
            update(row, value);
            continue;
        }
        auto last = row;
        while (last + 1 < qsizetype(next.size()) && !at.contains(keyOf(next[last + 1]))) {
            ++last;
        }
        steps.beginInsert(int(row), int(last));
        rows.insert(rows.begin() + row, std::make_move_iterator(next.begin() + row),
                    std::make_move_iterator(next.begin() + last + 1));
        steps.endInsert();
        if constexpr (requires { steps.inserted(0); }) {
            for (auto r = row; r <= last; ++r) {
                steps.inserted(int(r));
            }
        }
        changes.inserted += int(last - row + 1);
        row = last;
        stale = true;
    }
    return changes;
}

} // namespace torvane::kit
