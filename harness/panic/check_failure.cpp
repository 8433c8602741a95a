#include "qor/check.hpp"

#include <cstdlib>

#include "panic/backtrace_names.hpp"
#include "qor/panic.hpp"

namespace qor::detail {
namespace {

std::string failure_header(std::string_view expression, std::string_view message) {
    if (message.empty())
        return fmt::format("check `{}` failed", expression);
    return fmt::format("check `{}` failed: {}", expression, message);
}

}  // namespace

// Failures enter the panic machinery through the end-of-hiding marker, so a
// short backtrace starts at the failed check: this function, then its caller.
void fail_check(std::string_view condition, const SourceLocation& location,
                std::string_view message) {
    auto raise = [&] { panic_with_owned_text(failure_header(condition, message), location); };
    qor_end_short_backtrace(raise);
    std::abort();  // not reached: `raise` never returns
}

void fail_comparison(std::string_view comparison, const std::string& left, const std::string& right,
                     const SourceLocation& location, std::string_view message) {
    auto raise = [&] {
        panic_with_owned_text(fmt::format("{}\n  left: {}\n right: {}",
                                          failure_header(comparison, message), left, right),
                              location);
    };
    qor_end_short_backtrace(raise);
    std::abort();  // not reached: `raise` never returns
}

std::string unprintable_value_text(const std::type_info& type) {
    return fmt::format("<unprintable {}>", demangle_symbol(type.name()));
}

}  // namespace qor::detail
