// Failing a test: a panic with a message and the source location that raised it.
//
//   QOR_PANIC("tile {} did not answer", tile);   // owned text payload
//   QOR_PANIC("constant message");               // fixed text payload
//
// A panic writes its report first (into the test's captured output, or to
// standard error), then unwinds with an object that does not derive from
// std::exception, so `catch (const std::exception&)` in test code cannot swallow it.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>
#include <typeinfo>

#include <fmt/format.h>

#include "qor/source_location.hpp"

namespace qor {

//! Calls `call(context)`. A short backtrace leaves out every frame inside this
//! call: the panic machinery is entered through it, so that a short backtrace
//! starts at the code that panicked.
void end_short_backtrace(void (*call)(void* context), void* context);

//! Calls `function()` through the end-of-hiding marker. This overload carries
//! the marker's name, so its own frame (and the thunk inside) counts as the marker.
template <typename Function>
void end_short_backtrace(Function& function) {
    end_short_backtrace([](void* context) { (*static_cast<Function*>(context))(); },
                        const_cast<void*>(static_cast<const void*>(&function)));
}

}  // namespace qor

namespace qor::detail {

// The panic machinery's own entries: called only inside end_short_backtrace.
[[noreturn]] void panic_with_fixed_text(std::string_view text, const SourceLocation& location);
[[noreturn]] void panic_with_owned_text(std::string text, const SourceLocation& location);
[[noreturn]] void panic_with_other_type(const std::type_info& type, const SourceLocation& location);

//! A message without arguments and without braces is a fixed text; anything
//! else is formatted into an owned text.
template <typename... Args>
[[noreturn]] void panic_at(const SourceLocation& location, fmt::format_string<Args...> format,
                           Args&&... args) {
    auto raise = [&] {
        const fmt::string_view view = format;
        const std::string_view text(view.data(), view.size());
        if constexpr (sizeof...(Args) == 0) {
            if (text.find_first_of("{}") == std::string_view::npos)
                panic_with_fixed_text(text, location);
        }
        panic_with_owned_text(fmt::format(format, std::forward<Args>(args)...), location);
    };
    // Entered here, in the code that panicked, so that nothing of the machinery
    // lies outside the marker but this function (inlined when optimised).
    end_short_backtrace(raise);
    std::abort();  // not reached: `raise` never returns
}

}  // namespace qor::detail

namespace qor {

//! Panics with a payload that is not text: reports show a placeholder message.
template <typename T>
[[noreturn]] void panic_with_value(
    const T& /*value*/, const SourceLocation& location = ::qor::SourceLocation::current()) {
    auto raise = [&location] { detail::panic_with_other_type(typeid(T), location); };
    end_short_backtrace(raise);
    std::abort();  // not reached: `raise` never returns
}

}  // namespace qor

#define QOR_PANIC(...) ::qor::detail::panic_at(::qor::SourceLocation::current(), __VA_ARGS__)
