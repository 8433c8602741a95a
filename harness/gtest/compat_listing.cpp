/*
 * Builds the listing in two passes: the first collects the distinct suite names in order of
 * appearance, the second walks all tests once for each suite. Tests of one suite that lie
 * scattered through the input therefore end up under a single heading, in their original order.
 */
#include "compat_listing.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

namespace testing::detail {

std::string compat_listing(std::span<const RegisteredTest* const> tests) {
    std::vector<std::string> suites;
    for (const RegisteredTest* test : tests) {
        if (std::find(suites.begin(), suites.end(), test->suite) == suites.end())
            suites.push_back(test->suite);
    }
    // Death-test suites come first: their children fork before other tests
    // have started threads.
    std::stable_partition(suites.begin(), suites.end(), [](const std::string& suite) {
        return std::string_view(suite).ends_with("DeathTest");
    });
    std::string listing;
    for (const std::string& suite : suites) {
        bool first = true;
        for (const RegisteredTest* test : tests) {
            if (test->suite != suite)
                continue;
            // The heading is written with the suite's first test, whose type parameter stands for
            // the whole suite.
            if (first) {
                listing += suite + ".";
                if (!test->type_param.empty())
                    listing += "  # TypeParam = " + test->type_param;
                listing += "\n";
                first = false;
            }
            listing += "  " + test->name;
            if (!test->value_param.empty())
                listing += "  # GetParam() = " + test->value_param;
            listing += "\n";
        }
    }
    return listing;
}

}  // namespace testing::detail
