#include <cstdint>
#include <string>
#include <string_view>

#include "entry/test_registry.hpp"
#include "qor/test.hpp"

namespace qor {
namespace {

// The one process-wide registry: QOR_TEST definitions in any translation unit
// add to it during static initialisation, before main can hand it anything.
// It is created on first use, so the order of static initialisation between
// translation units does not matter.
TestRegistry& process_registry() {
    static TestRegistry registry;
    return registry;
}

// The name starts right after "QOR_TEST(", the column SourceLocation reports for the macro.
constexpr auto name_offset = static_cast<std::uint32_t>(std::string_view("QOR_TEST(").size());

std::string relative_source_path(std::string_view path, std::string_view root) {
    if (root.empty())
        return std::string(path);
    std::string prefix(root);
    if (!prefix.ends_with('/'))
        prefix += '/';
    if (path.size() > prefix.size() && path.starts_with(prefix))
        path.remove_prefix(prefix.size());
    return std::string(path);
}

}  // namespace

TestCase detail::make_test_case(std::string_view name, TestBody body, const DefinitionSite& site,
                                TestAttributes attributes) {
    const std::uint32_t start_col = site.column + name_offset;
    return TestCase{TestMeta{
                        .name = std::string(name),
                        .ignored = attributes.ignore.ignored,
                        .ignore_message = std::move(attributes.ignore.reason),
                        .source_path = relative_source_path(site.file, site.source_root),
                        .start_line = site.line,
                        .start_col = start_col,
                        .end_line = site.line,
                        .end_col = start_col + static_cast<std::uint32_t>(name.size()),
                        .panic_expectation = std::move(attributes.should_panic.expectation),
                        .kind = attributes.kind,
                    },
                    body};
}

detail::Registration::Registration(std::string_view name, TestBody body,
                                   const SourceLocation& location, std::string_view source_root,
                                   TestAttributes attributes) {
    const DefinitionSite site{location.file_name(), location.line(), location.column(),
                              source_root};
    process_registry().add(make_test_case(name, body, site, std::move(attributes)));
}

std::span<const TestCase> registered_tests() {
    return process_registry().tests();
}

}  // namespace qor
