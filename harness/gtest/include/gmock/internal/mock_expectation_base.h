// What every expectation (EXPECT_CALL) keeps whatever the mocked function's
// type: where it was written, how many calls it wants and has had, whether
// it is retired, and the expectations that must be satisfied before it
// (.After, .InSequence). Its texts describe it in failures. The state is
// read and changed under mock_mutex().
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gmock/internal/mock_cardinality.h"
#include "qor/source_location.hpp"

namespace testing {
namespace detail {

//! Guards every mock's expectations and the registry of mock objects: an
//! expectation may name expectations of other mocks as prerequisites, and
//! mocks are called from any thread.
std::mutex& mock_mutex();

class ExpectationBase : public std::enable_shared_from_this<ExpectationBase> {
  public:
    ExpectationBase(const qor::SourceLocation& where, std::string source);
    virtual ~ExpectationBase() = default;
    ExpectationBase(const ExpectationBase&) = delete;
    ExpectationBase& operator=(const ExpectationBase&) = delete;

    const qor::SourceLocation& where() const { return where_; }
    //! "EXPECT_CALL(mock, Call(1))", as written.
    const std::string& source() const { return source_; }

    //! The call counts wanted: .Times(), or from the actions given.
    Cardinality cardinality() const;
    int calls() const { return calls_; }
    bool is_satisfied() const { return cardinality().IsSatisfiedByCallCount(calls_); }
    bool is_saturated() const { return cardinality().IsSaturatedByCallCount(calls_); }
    bool is_over_saturated() const { return cardinality().IsOverSaturatedByCallCount(calls_); }
    bool is_retired() const { return retired_; }
    //! Whether every prerequisite and theirs are satisfied.
    bool prerequisites_satisfied() const;

    //! Counts a call: retires this when saturated and asked to, and
    //! retires the prerequisites (an ordered call comes after them).
    void count_call();
    void add_prerequisite(std::shared_ptr<ExpectationBase> prerequisite);

    //! "         Expected: to be called once\n           Actual: never called -
    //! unsatisfied and active".
    std::string call_count_lines() const;
    //! The lines about prerequisites that are not satisfied, or nothing.
    std::string prerequisite_lines() const;
    //! The failure when the expectation ends unsatisfied.
    std::string unsatisfied_text() const;
    //! "    Expected args: ..." when .With() restricts the arguments.
    virtual std::string with_lines() const = 0;

  protected:
    void set_times(const Cardinality& times);
    void set_retires_on_saturation() { retires_on_saturation_ = true; }
    //! How many WillOnce actions and whether WillRepeatedly follows them.
    void set_action_counts(int once, bool repeated);
    void retire() { retired_ = true; }

  private:
    void retire_prerequisites();

    qor::SourceLocation where_;
    std::string source_;
    bool times_given_ = false;
    Cardinality times_{1, 1};
    int once_actions_ = 0;
    bool repeated_action_ = false;
    int calls_ = 0;
    bool retired_ = false;
    bool retires_on_saturation_ = false;
    std::vector<std::shared_ptr<ExpectationBase>> prerequisites_;
};

}  // namespace detail
}  // namespace testing
