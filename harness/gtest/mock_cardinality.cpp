/*
 * Builds call-count ranges and puts them into words, a negative maximum standing for no upper
 * limit.
 */
#include <string>

#include "gmock/internal/mock_cardinality.h"

namespace testing {
namespace {

// "once", "twice", "3 times".
std::string times_text(int n) {
    if (n == 1)
        return "once";
    if (n == 2)
        return "twice";
    return std::to_string(n) + " times";
}

}  // namespace

std::string Cardinality::description() const {
    // Must be tested first: AnyNumber() holds 0 and -1 and would otherwise read "called at most -1
    // times".
    if (maximum_ < 0)
        return minimum_ == 0 ? "called any number of times"
                             : "called at least " + times_text(minimum_);
    // Equal bounds are handled before a zero minimum, so Exactly(0) and AtMost(0) both read "never
    // called" and Exactly(2) reads "called twice".
    if (minimum_ == maximum_)
        return minimum_ == 0 ? "never called" : "called " + times_text(minimum_);
    if (minimum_ == 0)
        return "called at most " + times_text(maximum_);
    return "called between " + std::to_string(minimum_) + " and " + std::to_string(maximum_) +
           " times";
}

Cardinality Exactly(int n) {
    return Cardinality(n, n);
}
Cardinality AtLeast(int n) {
    return Cardinality(n, -1);
}
Cardinality AtMost(int n) {
    return Cardinality(0, n);
}
Cardinality Between(int minimum, int maximum) {
    return Cardinality(minimum, maximum);
}
Cardinality AnyNumber() {
    return Cardinality(0, -1);
}

namespace detail {

// Zero is handled here because times_text would say "0 times".
std::string call_count_text(int calls) {
    return calls == 0 ? "never called" : "called " + times_text(calls);
}

}  // namespace detail
}  // namespace testing
