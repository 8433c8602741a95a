// The expectation EXPECT_CALL makes for a function of type R(Args...): its
// argument matchers, its clauses (.With, .Times, .InSequence, .After,
// .WillOnce, .WillRepeatedly, .RetiresOnSaturation) and the action each call
// takes; and the default action ON_CALL makes (.With, .WillByDefault).
#pragma once

#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gmock/internal/mock_action.h"
#include "gmock/internal/mock_arguments.h"
#include "gmock/internal/mock_expectation_base.h"
#include "gmock/internal/mock_sequences.h"

namespace testing {
namespace detail {

//! "    Expected args: are a pair where the first < the second\n".
std::string with_description_lines(const std::string& description);
//! The same for an argument tuple .With() rejects.
std::string with_mismatch_lines(const std::string& description);

//! The matchers of EXPECT_CALL or ON_CALL and the .With() matcher.
template <typename... Args>
class ArgumentFilter {
  public:
    // Until restrict_to is called the argument matchers alone decide.
    explicit ArgumentFilter(matcher_tuple<Args...> matchers) : matchers_(std::move(matchers)) {}
    // A second call replaces the earlier matcher, so the last .With() counts. It takes no lock
    // itself: both With() methods already hold mock_mutex() when they call it.
    template <typename M>
    void restrict_to(const M& matcher) {
        with_ = MatcherCast<const argument_tuple<Args...>&>(matcher);
        has_with_ = true;
    }
    // Each argument must match its own matcher first; only then is the tuple as a whole put to the
    // .With() matcher, and only if one was set.
    bool matches(const argument_tuple<Args...>& arguments) const {
        return all_match<Args...>(matchers_, arguments, std::index_sequence_for<Args...>()) &&
               (!has_with_ || with_.Matches(arguments));
    }
    //! Why `arguments` do not match, one line per matcher that rejects.
    std::string mismatch_text(const argument_tuple<Args...>& arguments) const {
        std::string text =
            mismatch_lines<Args...>(matchers_, arguments, std::index_sequence_for<Args...>());
        // The .With() matcher is blamed only when every argument matched by itself. If an argument
        // matcher already rejects, its line stands alone and no .With() line is added.
        if (has_with_ &&
            all_match<Args...>(matchers_, arguments, std::index_sequence_for<Args...>()) &&
            !with_.Matches(arguments))
            text += with_mismatch_lines(with_description());
        return text;
    }
    // Empty when no .With() was given, so the caller can append it unconditionally.
    std::string with_lines() const {
        return has_with_ ? with_description_lines(with_description()) : std::string();
    }

  private:
    std::string with_description() const {
        std::ostringstream text;
        with_.DescribeTo(&text);
        return text.str();
    }

    matcher_tuple<Args...> matchers_;
    Matcher<const argument_tuple<Args...>&> with_;
    // Guards with_, which is default-constructed and has nothing to match with until restrict_to
    // assigns it.
    bool has_with_ = false;
};

template <typename F>
class TypedExpectation;

// The partial specialization splits the function type into R and Args, so EXPECT_CALL's type needs
// only the one parameter F. The clauses return *this to be chained, and those that change this
// object's state do so under mock_mutex().
template <typename R, typename... Args>
class TypedExpectation<R(Args...)> final : public ExpectationBase {
  public:
    using Function = R(Args...);

    TypedExpectation(const qor::SourceLocation& where, std::string source,
                     matcher_tuple<Args...> matchers)
        : ExpectationBase(where, std::move(source)), filter_(std::move(matchers)) {}

    template <typename M>
    TypedExpectation& With(const M& matcher) {
        const std::lock_guard<std::mutex> lock(mock_mutex());
        filter_.restrict_to(matcher);
        return *this;
    }
    TypedExpectation& Times(const Cardinality& times) {
        const std::lock_guard<std::mutex> lock(mock_mutex());
        set_times(times);
        return *this;
    }
    // Takes no lock here, because the overload it calls does and a std::mutex must not be locked
    // twice by one thread.
    TypedExpectation& Times(int n) { return Times(Exactly(n)); }
    template <typename... More>
    TypedExpectation& InSequence(const Sequence& sequence, const More&... more) {
        // A braced initializer is evaluated left to right, so the expectation joins the further
        // sequences in the order written, and `sequence` last. The leading 0 keeps the array from
        // being empty when there are no further sequences. shared_from_this() needs a shared_ptr
        // to own this object already, so the clause can't be used on one built on the stack.
        const int ignored[] = {0, (more.append(shared_from_this()), 0)...};
        (void)ignored;
        sequence.append(shared_from_this());
        return *this;
    }
    template <typename... More>
    TypedExpectation& After(const ExpectationSet& expectations, const More&... more) {
        // One lock covers the whole recursion below; add_prerequisites must therefore not lock
        // again.
        const std::lock_guard<std::mutex> lock(mock_mutex());
        add_prerequisites(expectations, more...);
        return *this;
    }
    TypedExpectation& WillOnce(Action<Function> action) {
        const std::lock_guard<std::mutex> lock(mock_mutex());
        once_.push_back(std::move(action));
        // The counts are passed on after every added action, so the base class always has the
        // current ones: two WillOnce clauses give (1, false) and then (2, false).
        set_action_counts(static_cast<int>(once_.size()), has_repeated_);
        return *this;
    }
    TypedExpectation& WillRepeatedly(Action<Function> action) {
        const std::lock_guard<std::mutex> lock(mock_mutex());
        // Only one repeated action is kept; a later WillRepeatedly replaces it.
        repeated_ = std::move(action);
        has_repeated_ = true;
        set_action_counts(static_cast<int>(once_.size()), true);
        return *this;
    }
    TypedExpectation& RetiresOnSaturation() {
        const std::lock_guard<std::mutex> lock(mock_mutex());
        set_retires_on_saturation();
        return *this;
    }

    //! Whether this expectation takes a call with `arguments` now.
    bool handles(const argument_tuple<Args...>& arguments) const {
        // All three must hold: not retired, arguments accepted, and prerequisites satisfied at
        // this moment. The same arguments may therefore be refused now and taken later.
        return !is_retired() && filter_.matches(arguments) && prerequisites_satisfied();
    }
    //! Why it did not: the lines of an unexpected call's report.
    std::string tried_lines(const argument_tuple<Args...>& arguments) const {
        // Gathers every reason rather than the first, in a fixed order: mismatches, retirement,
        // prerequisites, then the call count.
        std::string text = filter_.mismatch_text(arguments);
        if (is_retired())
            text += retired_lines();
        return text + prerequisite_lines() + call_count_lines();
    }
    //! The action of the call just counted; sets `ran_out` when WillOnce
    //! actions ran out and the default action stands in.
    Action<Function> action_for_call(bool* ran_out) const {
        // The call must be counted before this runs, since calls() is used as a number from 1;
        // with 0 the index below would wrap around. With two WillOnce actions, calls 1 and 2 take
        // once_[0] and once_[1], and call 3 goes on to the repeated action or the default.
        const auto call = static_cast<std::size_t>(calls());
        if (call <= once_.size())
            return once_[call - 1];
        // From here on `ran_out` is written only if there is no repeated action, so the caller
        // should set it to false beforehand. Without any WillOnce it becomes false: nothing ran
        // out, and the empty Action just asks for the default.
        if (has_repeated_)
            return repeated_;
        *ran_out = !once_.empty();
        return Action<Function>();
    }
    std::string with_lines() const override { return filter_.with_lines(); }
    //! "Called 2 times, but only 1 WillOnce() is specified".
    std::string actions_ran_out_text() const;

  private:
    static std::string retired_lines();
    // Ends the recursion of the overload below once no sets are left.
    void add_prerequisites() {}
    template <typename... More>
    void add_prerequisites(const ExpectationSet& expectations, const More&... more) {
        // Each further argument converts to an ExpectationSet when it becomes the first parameter,
        // so a single Expectation works as well as a set.
        for (const Expectation& expectation : expectations)
            add_prerequisite(expectation.expectation());
        add_prerequisites(more...);
    }

    ArgumentFilter<Args...> filter_;
    // In the order written; call n takes element n - 1.
    std::vector<Action<Function>> once_;
    Action<Function> repeated_;
    bool has_repeated_ = false;
};

// These two don't depend on R or Args, so they are plain functions that every instantiation
// shares.
std::string expectation_retired_lines();
std::string actions_ran_out_text(const ExpectationBase& expectation, int once_actions);

template <typename R, typename... Args>
std::string TypedExpectation<R(Args...)>::retired_lines() {
    return expectation_retired_lines();
}

template <typename R, typename... Args>
std::string TypedExpectation<R(Args...)>::actions_ran_out_text() const {
    // The detail:: is needed: an unqualified name would find this member, which takes no
    // arguments, and hide the free function.
    return detail::actions_ran_out_text(*this, static_cast<int>(once_.size()));
}

//! The default action ON_CALL sets for calls whose arguments match.
template <typename F>
class OnCallRule;

// Unlike an expectation, a rule has no call count, retirement or prerequisites, so its arguments
// alone decide whether it applies, however often it is used.
template <typename R, typename... Args>
class OnCallRule<R(Args...)> {
  public:
    OnCallRule(const qor::SourceLocation& where, matcher_tuple<Args...> matchers)
        : where_(where), filter_(std::move(matchers)) {}
    template <typename M>
    OnCallRule& With(const M& matcher) {
        const std::lock_guard<std::mutex> lock(mock_mutex());
        filter_.restrict_to(matcher);
        return *this;
    }
    // A later WillByDefault replaces the action.
    OnCallRule& WillByDefault(Action<R(Args...)> action) {
        const std::lock_guard<std::mutex> lock(mock_mutex());
        action_ = std::move(action);
        return *this;
    }
    bool handles(const argument_tuple<Args...>& arguments) const {
        return filter_.matches(arguments);
    }
    // Returns a reference into the rule, so it is valid only while the rule lives and shows any
    // later WillByDefault.
    const Action<R(Args...)>& action() const { return action_; }
    const qor::SourceLocation& where() const { return where_; }

  private:
    qor::SourceLocation where_;
    ArgumentFilter<Args...> filter_;
    Action<R(Args...)> action_;
};

}  // namespace detail
}  // namespace testing
