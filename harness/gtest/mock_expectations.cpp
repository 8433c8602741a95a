/*
 * Keeps the state of an expectation: how many calls it wants, which expectations must be satisfied
 * before it, and when it retires. Sequences link expectations by making each appended one depend
 * on the one before. A counted call then retires everything the expectation depends on, so the
 * order cannot run backwards. The text functions turn the same state into the lines of failure
 * reports. One mutex is shared by all mocks, and Sequence::append takes it itself.
 */
#include <mutex>
#include <string>
#include <utility>

#include "gmock/internal/mock_expectation_base.h"
#include "gmock/internal/mock_sequences.h"

namespace testing {
namespace {

// The sequence of the InSequence living on this thread: per thread, as the
// expectations a test sets on its thread are the ones it orders.
thread_local const Sequence* implicit = nullptr;

}  // namespace

namespace detail {

// Created on first use, so it is ready even for mocks made during static initialisation. It is not
// recursive: code that holds it must not call anything that locks it again, such as
// Sequence::append.
std::mutex& mock_mutex() {
    static std::mutex mutex;
    return mutex;
}

const Sequence* implicit_sequence() {
    return implicit;
}

ExpectationBase::ExpectationBase(const qor::SourceLocation& where, std::string source)
    : where_(where), source_(std::move(source)) {}

// An explicit count wins over the actions. Otherwise two single actions mean exactly 2 calls, the
// same two plus a repeated one mean at least 2, and no actions at all mean exactly 1.
Cardinality ExpectationBase::cardinality() const {
    if (times_given_)
        return times_;
    if (repeated_action_)
        return AtLeast(once_actions_);
    return Exactly(once_actions_ == 0 ? 1 : once_actions_);
}

// Recursive, because a direct prerequisite can be satisfied with zero calls while one further back
// still waits.
bool ExpectationBase::prerequisites_satisfied() const {
    for (const auto& prerequisite : prerequisites_)
        if (!prerequisite->is_satisfied() || !prerequisite->prerequisites_satisfied())
            return false;
    return true;
}

void ExpectationBase::count_call() {
    ++calls_;
    // Checked after the increment, so the call that fills the expectation is also the one that
    // retires it.
    if (retires_on_saturation_ && is_saturated())
        retired_ = true;
    retire_prerequisites();
}

void ExpectationBase::retire_prerequisites() {
    for (const auto& prerequisite : prerequisites_) {
        // A retired prerequisite ends the walk: where the flag is set in these functions, the
        // prerequisites behind it are retired as well.
        if (!prerequisite->retired_) {
            prerequisite->retired_ = true;
            prerequisite->retire_prerequisites();
        }
    }
}

void ExpectationBase::add_prerequisite(std::shared_ptr<ExpectationBase> prerequisite) {
    // Null is accepted and ignored, which lets the first expectation of a sequence be appended
    // without a special case.
    if (prerequisite)
        prerequisites_.push_back(std::move(prerequisite));
}

void ExpectationBase::set_times(const Cardinality& times) {
    times_ = times;
    times_given_ = true;
}

void ExpectationBase::set_action_counts(int once, bool repeated) {
    once_actions_ = once;
    repeated_action_ = repeated;
}

std::string ExpectationBase::call_count_lines() const {
    const Cardinality wanted = cardinality();
    // Several of these can hold at once, so the order decides the word: a full expectation is
    // called saturated, not just satisfied.
    std::string state = is_over_saturated() ? "over-saturated"
                        : is_saturated()    ? "saturated"
                        : is_satisfied()    ? "satisfied"
                                            : "unsatisfied";
    return "         Expected: to be " + wanted.description() +
           "\n           Actual: " + call_count_text(calls_) + " - " + state +
           (retired_ ? " and retired" : " and active");
}

std::string ExpectationBase::prerequisite_lines() const {
    std::string unmet;
    int index = 0;
    for (const auto& prerequisite : prerequisites_) {
        // Only direct prerequisites are listed, though one is also listed when something behind it
        // is unmet. The number counts the listed ones, not the position among all prerequisites.
        if (!prerequisite->is_satisfied() || !prerequisite->prerequisites_satisfied())
            unmet += std::string(prerequisite->where().file_name()) + ":" +
                     std::to_string(prerequisite->where().line()) + ": pre-requisite #" +
                     std::to_string(index++) + "\n";
    }
    if (unmet.empty())
        return unmet;
    return "         Expected: all pre-requisites are satisfied\n"
           "           Actual: the following immediate pre-requisites are not satisfied:\n" +
           unmet + "                   (end of pre-requisites)\n";
}

std::string ExpectationBase::unsatisfied_text() const {
    return "Actual function call count doesn't match " + source_ + "...\n" + with_lines() +
           call_count_lines();
}

std::string expectation_retired_lines() {
    return "         Expected: the expectation is active\n"
           "           Actual: it is retired\n";
}

std::string actions_ran_out_text(const ExpectationBase& expectation, int once_actions) {
    return "\nGMOCK WARNING:\n" + std::string(expectation.where().file_name()) + ":" +
           std::to_string(expectation.where().line()) + ": Actions ran out in " +
           expectation.source() + "...\nCalled " + std::to_string(expectation.calls()) +
           " times, but only " + std::to_string(once_actions) + " WillOnce()" +
           (once_actions == 1 ? " is" : " are") + " specified - returning default value.";
}

}  // namespace detail

// The tail is reached through `last_`, which is why a const function can move it. Appending A, B
// and C makes B depend on A, and C on B; an expectation put in two sequences collects a
// prerequisite from each.
void Sequence::append(const std::shared_ptr<detail::ExpectationBase>& expectation) const {
    const std::lock_guard<std::mutex> lock(detail::mock_mutex());
    expectation->add_prerequisite(*last_);
    *last_ = expectation;
}

// A nested InSequence finds the pointer set and leaves it alone, so its expectations join the
// outer sequence and only the outermost object clears it.
InSequence::InSequence() : owns_sequence_(implicit == nullptr) {
    if (owns_sequence_)
        implicit = &sequence_;
}

InSequence::~InSequence() {
    if (owns_sequence_)
        implicit = nullptr;
}

}  // namespace testing
