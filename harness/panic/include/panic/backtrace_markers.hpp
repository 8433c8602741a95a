// Two functions that mark where a short backtrace begins and ends.
//
// The panic machinery is entered through `end_short_backtrace` (declared
// in qor/panic.hpp, since QOR_PANIC calls it from the code that panics): in a
// short backtrace every frame inside it is hidden. The harness calls test
// bodies, thread entry functions and the process's entry through
// `begin_short_backtrace`: every frame from it outwards (the harness's
// own) is hidden. A short backtrace thus shows the frames from the panic to
// the test body. Frames are recognised by these names, so both functions must
// stay real, distinct calls at every optimisation level. The template
// overloads carry the same names, so their frames (and the thunks inside
// them) count as the marker they call.
#pragma once

#include <functional>
#include <string_view>

#include "qor/panic.hpp"

namespace qor {

//! A call through a marker: a plain function and its context.
using MarkedCall = void (*)(void* context);

inline constexpr std::string_view begin_short_backtrace_marker = "qor::begin_short_backtrace";
inline constexpr std::string_view end_short_backtrace_marker = "qor::end_short_backtrace";

//! Calls `call(context)`; frames from here outwards are left out of short backtraces.
void begin_short_backtrace(MarkedCall call, void* context);

//! Calls `function()` through the start-of-hiding marker.
template <typename Function>
void begin_short_backtrace(Function& function) {
    begin_short_backtrace([](void* context) { (*static_cast<Function*>(context))(); },
                          const_cast<void*>(static_cast<const void*>(&function)));
}

//! Calls `body` through the start-of-hiding marker; a plain function (every
//! test body) straight from it, so that std::function's call glue stays out
//! of short backtraces.
void call_body_through_marker(const std::function<void()>& body);

}  // namespace qor
