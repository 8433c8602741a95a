// One test definition that stands for several tests: one per value of a list
// (value_test.hpp) or per type of a list (type_test.hpp). Each instance is a
// test of its own named `NAME/LABEL` (`SCOPE::NAME/LABEL` in a namespace), so
// filters, --exact, listings, shuffling, sharding, reports and CTest treat it
// like any other test.
//
// A label is the text after the `/`: the value's index in its list unless the
// list names its values, or the type's name. Labels are not empty, hold no
// white space or control characters, and have no empty part between slashes;
// a definition that breaks this rule, or stands for no test at all (an empty
// list), stops the program before any test runs with an error naming the
// definition, status 101. Two instances of one name are a duplicate name like
// any other.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qor/source_location.hpp"
#include "qor/test.hpp"
#include "qor/test_case.hpp"

namespace qor::detail {

//! One test of a definition over values or types: its label and its body.
struct Instance {
    std::string label;
    TestBody body;
};

//! The name of one instance: `test_name/label`.
std::string instance_name(std::string_view test_name, std::string_view label);

//! Why `label` cannot name an instance ("is empty", "holds white space", ...),
//! or nothing when it can.
std::optional<std::string> label_problem(std::string_view label);

//! The label of a type from `probe`, the __PRETTY_FUNCTION__ of
//! `type_probe<T>()`: the type as the compiler writes it, with a space between
//! two words written `_` (`unsigned_int`) and every other space left out
//! (`std::pair<int,char>`, `const_char*`).
std::string type_label_from_probe(std::string_view probe);

//! Names the probe of type_label_from_probe; never called, only spelled.
template <class T>
const char* type_probe() {
    return __PRETTY_FUNCTION__;
}

//! Registers each of `instances` as the test `NAME/LABEL`, defined at the
//! place of the macro that stands for them (the name's span `name_offset`
//! columns after the macro's own column). A bad label or an empty list is
//! recorded as a definition error.
struct InstancesRegistration {
    InstancesRegistration(std::string_view name, std::uint32_t name_offset,
                          std::string_view own_namespace, std::string_view probe,
                          std::vector<Instance> instances, const SourceLocation& location,
                          std::string_view source_root, TestAttributes attributes);
};

//! Records a mistake in a test definition found while tests register; the
//! program reports it and ends with status 101 before any test runs.
void register_definition_error(std::string message);

}  // namespace qor::detail
