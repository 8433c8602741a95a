#include "qor/check.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>

#include "core/fd_output.hpp"
#include "core/source_place.hpp"
#include "panic/backtrace_names.hpp"
#include "panic/panic.hpp"
#include "panic/test_context.hpp"
#include "panic/thread_identity.hpp"
#include "qor/panic.hpp"

namespace qor::detail {

std::string check_failure_text(std::string_view checked, std::string_view details,
                               std::string_view message) {
    if (message.empty())
        return fmt::format("check {} failed{}", checked, details);
    return fmt::format("check {} failed: {}{}", checked, message, details);
}

// Failures enter the panic machinery through the end-of-hiding marker, so a
// short backtrace starts at the failed check: this function, then its caller.
void fail_check(const std::string& text, const SourceLocation& location) {
    auto raise = [&] { start_failed_check_panic(text, to_panic_location(location)); };
    end_short_backtrace(raise);
    std::abort();  // not reached: `raise` never returns
}

void record_failed_check(const std::string& text, const SourceLocation& location) {
    const SharedTestContext& context = current_test_context();
    if (!context)
        fail_check(text, location);
    const std::string entry =
        fmt::format("\nthread '{}' ({}) failed a check at {}:\n{}\n", thread_display_name(),
                    current_thread_id(),
                    SourcePlace{location.file_name(), location.line(), location.column()}, text);
    if (!capture_print(entry)) {
        // A failure that cannot be shown still counts: the test fails at its
        // end with the panic that names the first failed check.
        (void)write_all_fd(2, entry);
    }
    context->checks().add(to_panic_location(location));
}

std::string comparison_details(std::string_view left, std::string_view right) {
    return fmt::format("\n  left: {}\n right: {}", left, right);
}

std::string near_details(std::string_view left, std::string_view right,
                         std::string_view difference) {
    return fmt::format("\n  left: {}\n right: {}\n  diff: {}", left, right, difference);
}

std::string thrown_details(std::string_view thrown) {
    return fmt::format("\n  thrown: {}", thrown);
}

void rethrow_if_unwinding_harness() {
    rethrow_if_panic_or_cancellation();
}

std::string caught_exception_text() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    const std::string type_name = type ? demangle_symbol(type->name()) : std::string("<unknown>");
    try {
        throw;
    } catch (const std::exception& error) {
        return fmt::format("{}: {:?}", type_name, std::string_view(error.what()));
    } catch (...) {
        return type_name;
    }
}

std::string unprintable_value_text(const std::type_info& type) {
    return fmt::format("<unprintable {}>", demangle_symbol(type.name()));
}

}  // namespace qor::detail
