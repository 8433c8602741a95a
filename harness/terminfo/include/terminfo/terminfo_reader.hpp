// Reading one entry of the terminal-capability database in its compiled form
// (term(5)): the header, names, booleans, numbers, string offsets and string
// table of the standard part. Extended capabilities after it are not read.
#pragma once

#include <string>
#include <string_view>

#include "core/io_error.hpp"
#include "terminfo/terminfo_description.hpp"

namespace qor {

//! Reads the compiled description in the file at `path` through an 8,192-byte
//! buffer. A file that cannot be opened or read gives its OS error; anything
//! but a regular file, or a file that breaks a rule of the format, gives an
//! `InvalidData` error whose text names the broken rule.
IoResult<TerminalDescription> read_description(const std::string& path);

//! The same reading, from a compiled description held in memory.
IoResult<TerminalDescription> decode_description(std::string_view bytes);

}  // namespace qor
