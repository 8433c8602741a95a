// A registered test: its descriptive fields and its callable.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace qor {

//! Which time limits apply to a test.
enum class TestKind { unit, integration, doc, other };

//! Whether a test passes by panicking.
struct PanicExpectation {
    enum class Mode { none, any, with_substring };
    Mode mode = Mode::none;
    //! The text the panic message must contain; used only with `with_substring`.
    std::string substring;

    static PanicExpectation none() { return {}; }
    static PanicExpectation any() { return {Mode::any, {}}; }
    static PanicExpectation with_substring(std::string text) {
        return {Mode::with_substring, std::move(text)};
    }
    bool operator==(const PanicExpectation&) const = default;
};

//! The descriptive fields of a test; reports, listings and filters read them.
struct TestMeta {
    std::string name;
    bool ignored = false;
    std::optional<std::string> ignore_message;
    //! Source file that defines the test, relative to the workspace root.
    std::string source_path;
    //! Span of the test's name in that file: 1-based lines; `end_col` is just after the name.
    std::uint32_t start_line = 0;
    std::uint32_t start_col = 0;
    std::uint32_t end_line = 0;
    std::uint32_t end_col = 0;
    PanicExpectation panic_expectation;
    TestKind kind = TestKind::unit;

    bool operator==(const TestMeta&) const = default;
};

//! A test body: passes by returning, fails by panicking. A plain function
//! (what QOR_TEST defines) or a callable that carries its own context, such
//! as one value of a table; it is called on the test's own thread, possibly
//! at the same time as other bodies, so what it carries must be safe to read
//! from several threads.
using TestBody = std::function<void()>;

struct TestCase {
    TestMeta meta;
    TestBody body = nullptr;
};

}  // namespace qor
