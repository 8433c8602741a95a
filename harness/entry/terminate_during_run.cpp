#include "entry/terminate_during_run.hpp"

#include <optional>
#include <string_view>

#include "panic/panic.hpp"
#include "panic/test_context.hpp"

namespace qor {
namespace {

[[noreturn]] void terminate_in_run() {
    std::optional<std::string_view> test;
    if (const SharedTestContext& context = current_test_context())
        test = context->test().name;
    end_process_on_terminate(test);
}

}  // namespace

// The terminate handler is process-wide by nature; the guard is created
// before any test thread starts and ends after the last has been joined.
TerminateDuringRunGuard::TerminateDuringRunGuard()
    : previous_(std::set_terminate(terminate_in_run)) {}

TerminateDuringRunGuard::~TerminateDuringRunGuard() {
    std::set_terminate(previous_);
}

}  // namespace qor
