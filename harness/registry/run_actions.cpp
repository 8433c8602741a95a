#include "registry/run_actions.hpp"

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "panic/panic.hpp"
#include "qor/test.hpp"

namespace qor {
namespace {

// What tests and their libraries ask to happen around the run. Global like
// the test registry: actions are given during static initialisation and by
// tests on their own threads, before and while the run that runs them exists.
struct RunActions {
    std::mutex mutex;
    std::vector<std::function<void()>> at_start;
    std::vector<std::function<void()>> at_end;
};

RunActions& run_actions() {
    static RunActions actions;
    return actions;
}

// A panic reports itself on standard error (the main thread captures
// nothing); the caller only learns that one happened.
bool run_without_panic(const std::function<void()>& action) {
    return !catch_panic(action).has_value();
}

}  // namespace

void at_run_start(std::function<void()> action) {
    RunActions& actions = run_actions();
    const std::scoped_lock lock(actions.mutex);
    actions.at_start.push_back(std::move(action));
}

void at_run_end(std::function<void()> action) {
    RunActions& actions = run_actions();
    const std::scoped_lock lock(actions.mutex);
    actions.at_end.push_back(std::move(action));
}

bool run_start_actions() {
    RunActions& actions = run_actions();
    std::vector<std::function<void()>> pending;
    {
        const std::scoped_lock lock(actions.mutex);
        pending = actions.at_start;
    }
    for (const std::function<void()>& action : pending) {
        if (!run_without_panic(action))
            return false;
    }
    return true;
}

bool run_end_actions() {
    RunActions& actions = run_actions();
    bool all_ended = true;
    while (true) {
        std::function<void()> action;
        {
            const std::scoped_lock lock(actions.mutex);
            if (actions.at_end.empty())
                return all_ended;
            action = std::move(actions.at_end.back());
            actions.at_end.pop_back();
        }
        all_ended = run_without_panic(action) && all_ended;
    }
}

}  // namespace qor
