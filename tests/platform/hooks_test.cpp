// Hooks: an unbound call is reported, and the list of unbound hooks comes from the hooks that exist,
// copies included, with no list kept by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/Hooks.h"

namespace {

bool listed(const char* name) {
    const std::vector<std::string> names = platform::unboundHooks();
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct Services {
    platform::Hook<int(int)> twice{"HooksTest::twice"};
    platform::HookPointer<int> value{"HooksTest::value"};
};

TEST(Hooks, AnUnboundCallIsReportedAndTheListFollowsTheHooksThatExist) {
    static std::vector<std::string> reported;
    reported.clear();
    const auto previous = platform::setUnboundHookHandler([](const char* name) { reported.push_back(name); });
    {
        Services services;
        EXPECT_TRUE(listed("HooksTest::twice"));
        EXPECT_TRUE(listed("HooksTest::value"));
        EXPECT_EQ(services.twice(4), 0);
        EXPECT_EQ(reported, std::vector<std::string>{"HooksTest::twice"});

        services.twice = [](int n) { return 2 * n; };
        int number = 7;
        services.value = &number;
        EXPECT_FALSE(listed("HooksTest::twice"));
        EXPECT_FALSE(listed("HooksTest::value"));
        EXPECT_EQ(services.twice(4), 8);
        EXPECT_EQ(*static_cast<int*>(services.value), 7);

        // A copy is a hook of its own; assigning an unbound record unbinds, under the same names.
        std::optional<Services> copy(services);
        EXPECT_EQ(copy->twice(5), 10);
        services = Services{};
        EXPECT_TRUE(listed("HooksTest::twice"));
        EXPECT_EQ(copy->twice(5), 10);
        copy.reset();
        EXPECT_TRUE(listed("HooksTest::twice"));
    }
    EXPECT_FALSE(listed("HooksTest::twice")) << "a hook that is gone is not listed";
    EXPECT_FALSE(listed("HooksTest::value"));
    EXPECT_EQ(reported.size(), 1u);
    platform::setUnboundHookHandler(previous);
}

}  // namespace
