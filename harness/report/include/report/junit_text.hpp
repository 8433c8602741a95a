// Text inside the JUnit XML document, which is always one well-formed line.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/io_error.hpp"
#include "qor/test_case.hpp"

namespace qor {

//! The class name a unit test without "::" in its name is filed under.
inline constexpr std::string_view root_class_name = "root";

//! (class name, test name) of a testcase element: "integration" and the name
//! for integration tests; for unit tests the name split at its last "::"
//! (`root_class_name` without one); for documentation tests the trimmed parts
//! around " - " ("doc" and the trimmed name without one); "unknown" and the
//! name for others.
std::pair<std::string, std::string> split_class_name(const TestMeta& meta);

//! The text as CDATA sections that never hold a line feed (written as a
//! character reference between sections instead), "]]>" or "<?". Each line
//! has a section of its own but for empty lines between two others, which
//! have none.
std::string to_cdata(std::string_view text);

//! Writes `to_cdata(xml_character_data(bytes))` through `write`, in pieces
//! made from at most 64 KiB of `bytes` each, so that text of any size passes
//! without a copy of the whole; returns the first write error.
IoStatus write_xml_cdata(std::string_view bytes,
                         const std::function<IoStatus(std::string_view)>& write);

//! The text as one CDATA section, line feeds and all; split only where the
//! text holds "]]>", which no section can.
std::string to_one_cdata(std::string_view text);

//! The bytes as text an XML 1.0 document may hold: invalid UTF-8 and the
//! characters XML forbids (controls other than tab, line feed and carriage
//! return, U+FFFE, U+FFFF) are replaced by U+FFFD; anything else is unchanged.
std::string xml_character_data(std::string_view bytes);

//! `xml_character_data` of the bytes, with &, <, >, " and tab, line feed and
//! carriage return written as references, for use between double quotes.
std::string xml_attribute_value(std::string_view bytes);

}  // namespace qor
