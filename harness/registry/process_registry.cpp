/*
 * Turns test definitions into entries of one process-wide registry and hands the collected tests
 * and definition errors to later callers. A registration derives the test's scope from a probe
 * signature, joins it with the source position into a test case and adds that. A definition with
 * instances adds one test per acceptable label and records an error for each other one. Neither
 * the registry nor the error list is locked here, so registering must not overlap with other use
 * of them on another thread.
 */
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "qor/test.hpp"
#include "qor/test_instances.hpp"
#include "registry/registry.hpp"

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

// Mistakes found in test definitions while they register, kept beside the
// registry for the same reason and reported with its duplicate names.
std::vector<std::string>& process_definition_errors() {
    static std::vector<std::string> errors;
    return errors;
}

// How g++ and clang write an anonymous namespace in a function's name.
constexpr std::string_view anonymous_namespaces[] = {"{anonymous}", "(anonymous namespace)"};

// A test outside any named namespace has an empty scope and keeps its bare name, without a leading
// "::".
std::string full_name(std::string_view scope, std::string_view name) {
    if (scope.empty())
        return std::string(name);
    std::string full(scope);
    full += "::";
    full += name;
    return full;
}

}  // namespace

std::string detail::relative_source_path(std::string_view path, std::string_view root) {
    // An empty root must return early: the prefix would otherwise become "/" and strip the leading
    // slash of every absolute path.
    if (root.empty())
        return std::string(path);
    std::string prefix(root);
    // The closing slash makes the match end at a directory boundary; without it the root "/a/b"
    // would also match "/a/bc/x.cpp".
    if (!prefix.ends_with('/'))
        prefix += '/';
    // A path outside the root stays whole, and so does one equal to the prefix, which would
    // otherwise become empty.
    if (path.size() > prefix.size() && path.starts_with(prefix))
        path.remove_prefix(prefix.size());
    return std::string(path);
}

std::string detail::test_scope(std::string_view probe, std::string_view own_namespace) {
    // "const char* tiles::{anonymous}::qor_test_x::scope_probe()": the return
    // type ends at its '*' (clang writes "const char *"), and the path ends
    // where the test's own namespace starts.
    const std::size_t star = probe.find('*');
    if (star != std::string_view::npos)
        probe.remove_prefix(star + 1);
    while (probe.starts_with(' '))
        probe.remove_prefix(1);
    // Searching for the namespace together with the probe function keeps an enclosing namespace of
    // the same name in the scope. For a test at global scope the match is at 0, which leaves
    // nothing to split.
    const std::size_t own = probe.rfind(std::string(own_namespace) + "::scope_probe(");
    if (own != std::string_view::npos)
        probe = probe.substr(0, own);
    std::string scope;
    while (!probe.empty()) {
        const std::size_t separator = probe.find("::");
        const std::string_view part = probe.substr(0, separator);
        probe =
            separator == std::string_view::npos ? std::string_view{} : probe.substr(separator + 2);
        const bool anonymous =
            std::ranges::find(anonymous_namespaces, part) != std::end(anonymous_namespaces);
        // Unnamed namespaces are left out, so "tiles::{anonymous}::" yields "tiles" with either
        // compiler's spelling. Tests of one name in the unnamed namespaces of two files therefore
        // collide and appear in the duplicate report.
        if (part.empty() || anonymous)
            continue;
        if (!scope.empty())
            scope += "::";
        scope += part;
    }
    return scope;
}

TestCase detail::make_test_case(std::string_view name, TestBody body, const DefinitionSite& site,
                                TestAttributes attributes) {
    // The macro's column is where SourceLocation places the macro; the name follows its opening.
    const std::uint32_t start_col = site.column + site.name_offset;
    // The columns span the name as written, without its scope, and the end is one past its last
    // byte: column 1, offset 10 and a name of 4 bytes give 11 to 15.
    return TestCase{TestMeta{
                        .name = full_name(site.scope, name),
                        .ignored = attributes.ignore.ignored,
                        .ignore_message = std::move(attributes.ignore.reason),
                        .source_path = detail::relative_source_path(site.file, site.source_root),
                        .start_line = site.line,
                        .start_col = start_col,
                        .end_line = site.line,
                        .end_col = start_col + static_cast<std::uint32_t>(name.size()),
                        .panic_expectation = std::move(attributes.should_panic.expectation),
                        .kind = attributes.kind,
                    },
                    body};
}

// Serves definitions whose name sits at the default offset; the constructor below does the work.
detail::Registration::Registration(std::string_view name, std::string_view own_namespace,
                                   std::string_view probe, TestBody body,
                                   const SourceLocation& location, std::string_view source_root,
                                   TestAttributes attributes)
    : Registration(name, qor_test_name_offset, own_namespace, probe, std::move(body), location,
                   source_root, std::move(attributes)) {}

// Constructing the object is what registers the test, so a definition at namespace scope takes
// effect before main.
detail::Registration::Registration(std::string_view name, std::uint32_t name_offset,
                                   std::string_view own_namespace, std::string_view probe,
                                   TestBody body, const SourceLocation& location,
                                   std::string_view source_root, TestAttributes attributes) {
    const std::string scope = test_scope(probe, own_namespace);
    const DefinitionSite site{location.file_name(), location.line(), location.column(),
                              source_root,          scope,           name_offset};
    process_registry().add(make_test_case(name, std::move(body), site, std::move(attributes)));
}

// Adds one test per instance under a name built from the definition's. Mistakes are recorded
// rather than ending the process here, so that a single report can show them all.
detail::InstancesRegistration::InstancesRegistration(
    std::string_view name, std::uint32_t name_offset, std::string_view own_namespace,
    std::string_view probe, std::vector<Instance> instances, const SourceLocation& location,
    std::string_view source_root, TestAttributes attributes) {
    const std::string scope = test_scope(probe, own_namespace);
    const DefinitionSite site{location.file_name(), location.line(), location.column(),
                              source_root,          scope,           name_offset};
    // Every instance shares the definition's fields; only name and body differ.
    const TestCase definition = make_test_case(name, nullptr, site, std::move(attributes));
    // Uses the path already made relative to the source root, so these errors name a place in the
    // same form as the duplicate-name report.
    const std::string place = fmt::format("{}:{}", definition.meta.source_path, site.line);
    // An empty list would otherwise leave no trace, since the loop below adds nothing for it.
    if (instances.empty()) {
        register_definition_error(
            fmt::format("error: test `{}` at {} stands for no test: its list is empty",
                        definition.meta.name, place));
    }
    for (std::size_t index = 0; index < instances.size(); ++index) {
        Instance& instance = instances[index];
        // A bad label costs only its own instance; the others still register. The index in the
        // message counts from 0.
        if (const auto problem = label_problem(instance.label)) {
            register_definition_error(fmt::format(
                "error: test `{}` at {}: the label `{}` of instance {} {}; a label is not empty "
                "and holds no white space, no control character and no empty part between '/'",
                definition.meta.name, place, instance.label, index, *problem));
            continue;
        }
        // Copied, not moved, because the next instance needs the same fields. With the definition
        // "tiles::fits", the label "3x4" gives "tiles::fits/3x4".
        TestCase test = definition;
        test.meta.name = instance_name(definition.meta.name, instance.label);
        test.body = std::move(instance.body);
        process_registry().add(std::move(test));
    }
}

// Only stores the message; exit_on_definition_errors prints what it is handed and ends the
// process.
void detail::register_definition_error(std::string message) {
    process_definition_errors().push_back(std::move(message));
}

// The span views the live list, so recording another error may invalidate it.
std::span<const std::string> registered_definition_errors() {
    return process_definition_errors();
}

// Takes the name as it is; a duplicate is accepted here and found later by duplicate_names_report.
void register_test(TestCase test) {
    process_registry().add(std::move(test));
}

// This call sorts whatever was added since the last one. Registering another test may invalidate
// the returned span, so take it again after any addition.
std::span<const TestCase> registered_tests() {
    return process_registry().tests();
}

}  // namespace qor
