#include "qor/check.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "qor/panic.hpp"

namespace qor::detail {
namespace {

std::string failure_header(std::string_view expression, std::string_view message) {
    if (message.empty())
        return fmt::format("check `{}` failed", expression);
    return fmt::format("check `{}` failed: {}", expression, message);
}

std::string readable_type_name(const std::type_info& type) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

}  // namespace

// Failures enter the panic machinery through the end-of-hiding marker, so a
// short backtrace starts at the failed check: this function, then its caller.
void fail_check(std::string_view condition, const std::source_location& location,
                std::string_view message) {
    auto raise = [&] { panic_with_owned_text(failure_header(condition, message), location); };
    qor_end_short_backtrace(raise);
    std::abort();  // not reached: `raise` never returns
}

void fail_comparison(std::string_view comparison, const std::string& left, const std::string& right,
                     const std::source_location& location, std::string_view message) {
    auto raise = [&] {
        panic_with_owned_text(fmt::format("{}\n  left: {}\n right: {}",
                                          failure_header(comparison, message), left, right),
                              location);
    };
    qor_end_short_backtrace(raise);
    std::abort();  // not reached: `raise` never returns
}

std::string unprintable_value_text(const std::type_info& type) {
    return fmt::format("<unprintable {}>", readable_type_name(type));
}

}  // namespace qor::detail
