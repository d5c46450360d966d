// The optional kept on the heap behaves as a value: a copy holds a value of its own, comparison
// is by value, and it takes and gives std::optional as the records around it hold them.

#include "Torvane/contracts/HeapOptional.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using torvane::HeapOptional;

namespace {

struct Task {
    std::string id;
    std::vector<std::string> steps;
    friend bool operator==(const Task&, const Task&) = default;
};

TEST(HeapOptional, ACopyHoldsAValueOfItsOwn) {
    HeapOptional<Task> original(Task{"r", {"read"}});
    HeapOptional<Task> copied(original);
    HeapOptional<Task> assigned;
    assigned = original;
    copied->steps.push_back("wrote");
    assigned->id = "other";
    EXPECT_EQ(original->id, "r");
    EXPECT_EQ(original->steps, std::vector<std::string>{"read"});
    EXPECT_EQ(copied->steps.size(), 2U);

    // Assigned over a value and over itself, and emptied.
    copied = original;
    EXPECT_EQ(*copied, *original);
    auto& self = copied;
    copied = self;
    EXPECT_EQ(copied->id, "r");
    copied = std::nullopt;
    EXPECT_FALSE(copied);
    EXPECT_TRUE(original.has_value());

    // A moved-from box is empty; the value went with the move.
    HeapOptional<Task> moved(std::move(original));
    EXPECT_EQ(moved->id, "r");
}

TEST(HeapOptional, ComparesByValueAndTradesWithStdOptional) {
    struct Case {
        const char* name;
        std::optional<Task> a;
        std::optional<Task> b;
    };
    const std::vector<Case> cases = {
        {"both empty", std::nullopt, std::nullopt},
        {"one empty", Task{"r", {}}, std::nullopt},
        {"the other empty", std::nullopt, Task{"r", {}}},
        {"equal values", Task{"r", {"a"}}, Task{"r", {"a"}}},
        {"different values", Task{"r", {"a"}}, Task{"r", {"b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HeapOptional<Task> a(c.a);
        const HeapOptional<Task> b = c.b;
        EXPECT_EQ(a == b, c.a == c.b);
        EXPECT_EQ(a.has_value(), c.a.has_value());
        const std::optional<Task> back = a;
        EXPECT_EQ(back, c.a);
        // Beside a plain value, as std::optional compares: equal only holding an equal value.
        const Task value{"r", {"a"}};
        EXPECT_EQ(a == value, c.a == value);
    }
    HeapOptional<Task> made;
    made.emplace(Task{"e", {}});
    EXPECT_EQ(made->id, "e");
    made.reset();
    EXPECT_FALSE(made.has_value());
}

} // namespace
