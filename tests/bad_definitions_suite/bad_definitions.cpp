// Definitions the harness must refuse before any test runs: a label with
// white space, an empty part between slashes, a list with no values, and two
// values of one label.
#include <vector>

#include "qor/check.hpp"
#include "qor/value_test.hpp"

namespace bad {
namespace {

const std::vector<int> nothing;

}  // namespace

QOR_VALUE_TEST(spaced_label, value, qor::table<int>({{"one", 1}, {"two words", 2}})) {
    QOR_CHECK_GT(value, 0);
}

QOR_VALUE_TEST(empty_part, value, qor::table<int>({{"a//b", 1}})) {
    QOR_CHECK_GT(value, 0);
}

QOR_VALUE_TEST(no_values, value, nothing) {
    QOR_CHECK_GT(value, 0);
}

QOR_VALUE_TEST(same_label_twice, value, qor::table<int>({{"same", 1}, {"same", 2}})) {
    QOR_CHECK_GT(value, 0);
}

QOR_VALUE_TEST(zero_step, value, qor::range(0, 4, 0)) {
    QOR_CHECK_GT(value, 0);
}

QOR_TEST(fine) {}

}  // namespace bad
