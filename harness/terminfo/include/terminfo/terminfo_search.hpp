// Finding a terminal's file in the terminal-capability database.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qor {

//! The settings the database search reads, as raw bytes (unset: nothing).
struct TerminfoEnvironment {
    std::optional<std::string> term;           //!< TERM
    std::optional<std::string> terminfo;       //!< TERMINFO
    std::optional<std::string> terminfo_dirs;  //!< TERMINFO_DIRS
    std::optional<std::string> home;           //!< HOME, else the user database's home directory
    std::optional<std::string> msyscon;        //!< MSYSCON

    //! The process's own settings.
    static TerminfoEnvironment from_process();
};

//! The directories to search, in order: TERMINFO; then TERMINFO_DIRS split at
//! ":" (an empty part is /usr/share/terminfo) when it is set and valid UTF-8,
//! else ~/.terminfo, /etc/terminfo, /lib/terminfo, /usr/share/terminfo and
//! /boot/system/data/terminfo.
std::vector<std::string> description_directories(const TerminfoEnvironment& environment);

//! The first existing file <dir>/<first character>/<name> or
//! <dir>/<first character's code point in hex>/<name> over the existing
//! directories; nothing for an empty name, a name that is not valid UTF-8,
//! or when no such file exists.
std::optional<std::string> find_description(std::string_view term_name,
                                            const TerminfoEnvironment& environment);

}  // namespace qor
