// How many calls an expectation wants: Times(n), AnyNumber(), AtLeast(n),
// AtMost(n), Between(m, n), Exactly(n), and the texts that describe them.
#pragma once

#include <string>

namespace testing {

//! A range of call counts, from `minimum` to `maximum` (-1: no maximum).
class Cardinality {
  public:
    Cardinality(int minimum, int maximum) : minimum_(minimum), maximum_(maximum) {}
    int ConservativeLowerBound() const { return minimum_; }
    int ConservativeUpperBound() const { return maximum_; }
    bool IsSatisfiedByCallCount(int calls) const {
        return calls >= minimum_ && (maximum_ < 0 || calls <= maximum_);
    }
    bool IsSaturatedByCallCount(int calls) const { return maximum_ >= 0 && calls >= maximum_; }
    bool IsOverSaturatedByCallCount(int calls) const { return maximum_ >= 0 && calls > maximum_; }
    //! "called once", "called at least twice", "called between 2 and 3 times".
    std::string description() const;

  private:
    int minimum_;
    int maximum_;
};

Cardinality Exactly(int n);
Cardinality AtLeast(int n);
Cardinality AtMost(int n);
Cardinality Between(int minimum, int maximum);
Cardinality AnyNumber();

namespace detail {

//! "never called", "called once", "called twice", "called 3 times".
std::string call_count_text(int calls);

}  // namespace detail
}  // namespace testing
