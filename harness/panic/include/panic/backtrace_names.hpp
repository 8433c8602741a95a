// How symbols and source paths appear in a backtrace.
#pragma once

#include <string>
#include <string_view>

namespace qor {

//! The readable form of a linker symbol; the symbol itself when it is not a mangled C++ name.
std::string demangle_symbol(const char* symbol);

//! The short form of a demangled name: without " [clone ...]" suffixes,
//! without a template function's leading return type, and cut before the
//! parameter list (which drops trailing qualifiers such as " const" too).
//! `void ns::f<int>(int) const [clone .cold]` becomes `ns::f<int>`.
std::string short_symbol_name(std::string_view name);

//! The path an "at" line shows: in short form, a path inside `working_directory`
//! becomes "./" and the rest; invalid UTF-8 shows as U+FFFD in either form.
//! An empty `working_directory` means it is unknown and paths stay as they are.
std::string displayed_source_path(std::string_view path, std::string_view working_directory,
                                  bool short_form);

}  // namespace qor
