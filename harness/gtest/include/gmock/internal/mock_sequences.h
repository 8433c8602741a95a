// Ordering of expectations: Expectation and ExpectationSet name expectations
// for .After(); Sequence orders the expectations put in it; InSequence puts
// every expectation made while it lives, on its thread, in one sequence.
#pragma once

#include <memory>
#include <vector>

#include "gmock/internal/mock_expectation_base.h"

namespace testing {

//! A handle on an expectation (or on none).
class Expectation {
  public:
    Expectation() = default;
    //! From EXPECT_CALL(...) and its clauses.
    template <typename E>
    Expectation(E& expectation)  // NOLINT(google-explicit-constructor)
        : expectation_(expectation.shared_from_this()) {}
    const std::shared_ptr<detail::ExpectationBase>& expectation() const { return expectation_; }

  private:
    std::shared_ptr<detail::ExpectationBase> expectation_;
};

//! A set of expectations, for .After(set).
class ExpectationSet {
  public:
    ExpectationSet() = default;
    ExpectationSet(const Expectation& expectation)  // NOLINT(google-explicit-constructor)
    {
        *this += expectation;
    }
    template <typename E>
    ExpectationSet(E& expectation)  // NOLINT(google-explicit-constructor)
    {
        *this += Expectation(expectation);
    }
    ExpectationSet& operator+=(const Expectation& expectation) {
        expectations_.push_back(expectation);
        return *this;
    }
    int size() const { return static_cast<int>(expectations_.size()); }
    std::vector<Expectation>::const_iterator begin() const { return expectations_.begin(); }
    std::vector<Expectation>::const_iterator end() const { return expectations_.end(); }

  private:
    std::vector<Expectation> expectations_;
};

//! Expectations put in a sequence must be called in the order they were
//! made. Copies share the sequence.
class Sequence {
  public:
    Sequence() : last_(std::make_shared<std::shared_ptr<detail::ExpectationBase>>()) {}
    //! Makes `expectation` the sequence's next, after its last.
    void append(const std::shared_ptr<detail::ExpectationBase>& expectation) const;

  private:
    std::shared_ptr<std::shared_ptr<detail::ExpectationBase>> last_;
};

//! While it lives, the expectations made on this thread form one sequence.
class InSequence {
  public:
    InSequence();
    ~InSequence();
    InSequence(const InSequence&) = delete;
    InSequence& operator=(const InSequence&) = delete;

  private:
    Sequence sequence_;
    bool owns_sequence_;
};

namespace detail {

//! The sequence an InSequence on this thread makes, or null.
const Sequence* implicit_sequence();

}  // namespace detail
}  // namespace testing
