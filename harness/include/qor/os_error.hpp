// Operating-system errors in the form the harness reports every I/O error in.
#pragma once

#include <string>

namespace qor {

//! The debug form of the OS error number `code`:
//! `Os { code: 2, kind: NotFound, message: "No such file or directory" }`.
std::string describe_os_error(int code);

}  // namespace qor
