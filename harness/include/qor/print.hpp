// Printing from tests: text goes into the running test's captured output, or
// to standard output / standard error when nothing captures it.
//
//   qor::println("tile {} answered in {} us", tile, micros);
//   qor::eprintln("retrying");
//
// std::cout, std::cerr and std::clog are captured the same way while a run
// captures output. printf, write(2) and child processes are never captured.
// A print that cannot be written panics.
#pragma once

#include <iterator>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace qor::detail {

enum class PrintStream { output, error };

//! Appends `text` to the calling thread's capture, else writes it to the stream.
void print_text(PrintStream stream, std::string_view text);

template <typename... Args>
void print_formatted(PrintStream stream, bool line_feed, fmt::format_string<Args...> format,
                     Args&&... args) {
    fmt::memory_buffer text;
    fmt::format_to(std::back_inserter(text), format, std::forward<Args>(args)...);
    if (line_feed)
        text.push_back('\n');
    print_text(stream, std::string_view(text.data(), text.size()));
}

}  // namespace qor::detail

namespace qor {

template <typename... Args>
void print(fmt::format_string<Args...> format, Args&&... args) {
    detail::print_formatted(detail::PrintStream::output, false, format,
                            std::forward<Args>(args)...);
}

//! Prints the text and a line feed in one piece.
template <typename... Args>
void println(fmt::format_string<Args...> format, Args&&... args) {
    detail::print_formatted(detail::PrintStream::output, true, format, std::forward<Args>(args)...);
}

template <typename... Args>
void eprint(fmt::format_string<Args...> format, Args&&... args) {
    detail::print_formatted(detail::PrintStream::error, false, format, std::forward<Args>(args)...);
}

//! Prints the text and a line feed in one piece.
template <typename... Args>
void eprintln(fmt::format_string<Args...> format, Args&&... args) {
    detail::print_formatted(detail::PrintStream::error, true, format, std::forward<Args>(args)...);
}

}  // namespace qor
