// Raising, reporting and catching panics.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "core/outcome.hpp"

namespace qor {

//! Where a panic was raised.
struct PanicLocation {
    std::string_view file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

//! Starts a panic on the calling thread: reports it, then unwinds (or aborts
//! when `can_unwind` is false). Never returns.
[[noreturn]] void raise_panic(FailurePayload payload, PanicLocation location, bool can_unwind = true,
                              bool no_backtrace = false);

//! Runs `body`, catching any panic (and any other exception, which is
//! reported like a panic). Returns the payload when the body did not return normally.
std::optional<FailurePayload> catch_panic(const std::function<void()>& body);

//! Runs `body` on the main thread: a panic that escapes it ends the process with status 101.
void run_main_thread_guarded(const std::function<void()>& body);

}  // namespace qor
