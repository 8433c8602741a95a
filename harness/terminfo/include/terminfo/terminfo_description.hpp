// One terminal's entry of the terminal-capability database.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qor {

//! Capabilities are keyed by their standard short names ("colors", "setaf", "sgr0").
struct TerminalDescription {
    std::vector<std::string> names;            //!< the entry's names, as separated by "|"
    std::set<std::string, std::less<>> flags;  //!< boolean capabilities that are present
    std::map<std::string, std::uint32_t, std::less<>> numbers;
    std::map<std::string, std::string, std::less<>> strings;  //!< raw bytes, possibly empty

    bool operator==(const TerminalDescription&) const = default;
};

}  // namespace qor
