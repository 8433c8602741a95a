// The mock of one method: FunctionMocker<R(Args...)> holds the method's
// expectations and default actions, decides what a call does (the newest
// expectation that takes it; else the default action) and reports calls
// nobody expected. MOCK_METHOD gives every mocked method one.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gmock/internal/mock_default_value.h"
#include "gmock/internal/mock_typed_expectation.h"

namespace testing {
namespace detail {

enum class Strictness { nice, naggy, strict };

//! What every mocked method keeps whatever its type. Destroying it verifies
//! its expectations: each unsatisfied one fails the running test.
class MockerBase {
  public:
    explicit MockerBase(const char* name) : name_(name) {}
    virtual ~MockerBase();
    MockerBase(const MockerBase&) = delete;
    MockerBase& operator=(const MockerBase&) = delete;

    //! Reports the unsatisfied expectations and forgets them all; whether
    //! every one was satisfied.
    bool verify_and_clear_expectations();
    //! Forgets the ON_CALL default actions (under mock_mutex()).
    virtual void clear_default_actions() = 0;

  protected:
    //! Registers this method with its mock object, on first use (under
    //! mock_mutex()); `setting` when an expectation or default is set.
    void attach(const void* object, bool setting);
    //! The strictness of this method's mock object (under mock_mutex()).
    Strictness strictness() const;

    const char* name_;
    std::vector<std::shared_ptr<ExpectationBase>> expectations_;

  private:
    const void* object_ = nullptr;
};

//! Records a failure of the running test at `where`.
void report_mock_failure(const std::string& text, const qor::SourceLocation& where);
//! Writes a warning to the running test's output.
void report_mock_warning(const std::string& text);

//! "    Function call: Put(2)\n          Returns: 0\n".
std::string call_lines(const std::string& call, const std::string* returned);
//! What a call nobody planned does: "returning directly.", "returning
//! default value.", or the place of the ON_CALL whose action it takes.
std::string default_outcome(bool returns_void, const qor::SourceLocation* on_call);
std::string over_saturated_text(const ExpectationBase& expectation, const std::string& outcome,
                                const std::string& call_lines);
std::string uninteresting_text(const std::string& outcome, const std::string& call_lines);
std::string uninteresting_warning(const std::string& outcome, const std::string& call_lines);
//! The start of the report of a call no expectation takes.
std::string unexpected_text(const std::string& outcome, const std::string& call_lines);
//! Its end: per expectation in order of definition, its place, source and
//! why it did not take the call (`details`).
std::string tried_text(const std::vector<const ExpectationBase*>& tried,
                       const std::vector<std::string>& details);

//! Runs a call's action, keeping what it returned printed when asked.
template <typename R>
struct Performed {
    template <typename Run>
    static R run(const Run& action, std::string* printed) {
        R result = action();
        if (printed != nullptr)
            *printed = PrintToString(result);
        return static_cast<R>(result);
    }
};
template <>
struct Performed<void> {
    template <typename Run>
    static void run(const Run& action, std::string*) {
        action();
    }
};

struct WithoutMatchers {};

template <typename F>
class FunctionMocker;

//! What `mock.gmock_Method(matchers...)` gives EXPECT_CALL and ON_CALL.
template <typename F>
class CallPattern {
  public:
    using Matchers = typename FunctionMocker<F>::Matchers;
    CallPattern(FunctionMocker<F>* mocker, const void* object, Matchers matchers)
        : mocker_(mocker), object_(object), matchers_(std::move(matchers)) {}
    CallPattern& operator()(const WithoutMatchers&, std::nullptr_t) { return *this; }
    TypedExpectation<F>& expect_at(const qor::SourceLocation& where, const char* source) {
        return mocker_->add_expectation(object_, where, source, matchers_);
    }
    OnCallRule<F>& on_call_at(const qor::SourceLocation& where) {
        return mocker_->add_default(object_, where, matchers_);
    }

  private:
    FunctionMocker<F>* mocker_;
    const void* object_;
    Matchers matchers_;
};

template <typename R, typename... Args>
class FunctionMocker<R(Args...)> final : public MockerBase {
  public:
    using Function = R(Args...);
    using Matchers = matcher_tuple<Args...>;

    using MockerBase::MockerBase;

    CallPattern<Function> pattern(const void* object, const Matcher<Args>&... matchers) {
        return CallPattern<Function>(this, object, Matchers(matchers...));
    }
    TypedExpectation<Function>& add_expectation(const void* object,
                                                const qor::SourceLocation& where,
                                                const char* source, const Matchers& matchers) {
        auto expectation = std::make_shared<TypedExpectation<Function>>(where, source, matchers);
        if (const Sequence* sequence = implicit_sequence())
            sequence->append(expectation);
        const std::lock_guard<std::mutex> lock(mock_mutex());
        attach(object, true);
        expectations_.push_back(expectation);
        return *expectation;
    }
    OnCallRule<Function>& add_default(const void* object, const qor::SourceLocation& where,
                                      const Matchers& matchers) {
        const std::lock_guard<std::mutex> lock(mock_mutex());
        attach(object, true);
        defaults_.push_back(std::make_shared<OnCallRule<Function>>(where, matchers));
        return *defaults_.back();
    }
    void clear_default_actions() override { defaults_.clear(); }

    //! A call of the mocked method on `object`, declared at `where`.
    R invoke(const void* object, const qor::SourceLocation& where, Args... args) {
        const argument_tuple<Args...> arguments(args...);
        std::unique_lock<std::mutex> lock(mock_mutex());
        attach(object, false);
        TypedExpectation<Function>* found = find(arguments);
        Action<Function> action;
        std::string warning;
        if (found != nullptr) {
            found->count_call();
            if (!found->is_over_saturated()) {
                bool ran_out = false;
                action = found->action_for_call(&ran_out);
                if (ran_out)
                    warning = found->actions_ran_out_text();
            }
        }
        const OnCallRule<Function>* on_call = nullptr;
        if (action.IsDoDefault())
            on_call = find_default(arguments);
        const Action<Function> chosen =
            !action.IsDoDefault() || on_call == nullptr ? action : on_call->action();
        const auto perform = [&]() -> R {
            if (chosen.IsDoDefault())
                return default_return<R>::get(where);
            return chosen(std::forward<Args>(args)...);
        };
        if (found != nullptr && !found->is_over_saturated()) {
            lock.unlock();
            if (!warning.empty())
                report_mock_warning(warning);
            return Performed<R>::run(perform, nullptr);
        }
        // A call nobody planned: reported with the call and what it returned.
        const std::string call =
            printed_call<Args...>(name_, arguments, std::index_sequence_for<Args...>());
        const std::string outcome = default_outcome(
            std::is_void<R>::value, on_call == nullptr ? nullptr : &on_call->where());
        const bool uninteresting = found == nullptr && expectations_.empty();
        const Strictness strict = strictness();
        std::string tried_report;
        if (found == nullptr && !uninteresting)
            tried_report = tried(arguments);
        const ExpectationBase* saturated = found;
        lock.unlock();
        return report_after(perform, [&](const std::string* printed) {
            const std::string lines = call_lines(call, printed);
            if (saturated != nullptr)
                report_mock_failure(over_saturated_text(*saturated, outcome, lines),
                                    saturated->where());
            else if (!uninteresting)
                report_mock_failure(unexpected_text(outcome, lines) + tried_report, where);
            else if (strict == Strictness::strict)
                report_mock_failure(uninteresting_text(outcome, lines), where);
            else if (strict == Strictness::naggy)
                report_mock_warning(uninteresting_warning(outcome, lines));
        });
    }

  private:
    template <typename Run, typename Report>
    static R report_after(const Run& perform, const Report& report) {
        return ReportAfter<R>::run(perform, report);
    }
    template <typename T, typename = void>
    struct ReportAfter {
        template <typename Run, typename Report>
        static T run(const Run& perform, const Report& report) {
            std::string printed;
            T result = Performed<T>::run(perform, &printed);
            report(&printed);
            return static_cast<T>(result);
        }
    };
    template <typename Unused>
    struct ReportAfter<void, Unused> {
        template <typename Run, typename Report>
        static void run(const Run& perform, const Report& report) {
            perform();
            report(nullptr);
        }
    };

    TypedExpectation<Function>* typed(const std::shared_ptr<ExpectationBase>& expectation) const {
        return static_cast<TypedExpectation<Function>*>(expectation.get());
    }
    //! The newest expectation that takes the call (under mock_mutex()).
    TypedExpectation<Function>* find(const argument_tuple<Args...>& arguments) const {
        for (auto it = expectations_.rbegin(); it != expectations_.rend(); ++it)
            if (typed(*it)->handles(arguments))
                return typed(*it);
        return nullptr;
    }
    const OnCallRule<Function>* find_default(const argument_tuple<Args...>& arguments) const {
        for (auto it = defaults_.rbegin(); it != defaults_.rend(); ++it)
            if ((*it)->handles(arguments) && !(*it)->action().IsDoDefault())
                return it->get();
        return nullptr;
    }
    //! What each expectation says about the call (under mock_mutex()).
    std::string tried(const argument_tuple<Args...>& arguments) const {
        std::vector<const ExpectationBase*> expectations;
        std::vector<std::string> details;
        for (const auto& expectation : expectations_) {
            expectations.push_back(expectation.get());
            details.push_back(typed(expectation)->tried_lines(arguments));
        }
        return tried_text(expectations, details);
    }

    std::vector<std::shared_ptr<OnCallRule<Function>>> defaults_;
};

}  // namespace detail
}  // namespace testing
