#include <algorithm>
#include <string_view>
#include <vector>

#include "qor/run_suite.hpp"
#include "qor/test.hpp"

namespace qor {
namespace {

// The registry is created on first use, so registrations from any translation
// unit work whatever the order of static initialisation.
std::vector<TestCase>& registry() {
    static std::vector<TestCase> tests;
    return tests;
}

// The path as the compiler saw it, relative to the source root when it lies inside it.
std::string relative_source_path(std::string_view path) {
#ifdef QOR_SOURCE_ROOT
    constexpr std::string_view root = QOR_SOURCE_ROOT "/";
    if (path.starts_with(root)) path.remove_prefix(root.size());
#endif
    return std::string(path);
}

}  // namespace

detail::Registration::Registration(const char* name, TestBody body, const std::source_location& location,
                                   TestAttributes attributes) {
    const std::string_view name_text(name);
    TestMeta meta{
        .name = std::string(name_text),
        .ignored = attributes.ignore.has_value(),
        .ignore_message = std::move(attributes.ignore),
        .source_path = relative_source_path(location.file_name()),
        .start_line = location.line(),
        .start_col = location.column(),
        .end_line = location.line(),
        .end_col = location.column() + static_cast<std::uint32_t>(name_text.size()),
        .panic_expectation = std::move(attributes.should_panic),
        .kind = attributes.kind,
    };
    auto& tests = registry();
    const auto position = std::upper_bound(tests.begin(), tests.end(), meta.name,
                                           [](const std::string& key, const TestCase& test) {
                                               return key < test.meta.name;
                                           });
    tests.insert(position, TestCase{std::move(meta), body});
}

std::span<const TestCase> registered_tests() { return registry(); }

int run_registered_tests(int argc, char** argv) {
    start_process();
    run_suite(registered_tests(), process_arguments(argc, argv));
    return 0;
}

}  // namespace qor
