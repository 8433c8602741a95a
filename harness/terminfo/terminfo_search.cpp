/*
 * Locates the compiled entry for a terminal name. from_process gathers the settings,
 * description_directories turns them into an ordered list, and find_description probes that list
 * for the name and returns the first path that exists. Files are only tested for existence here,
 * never opened. Apart from from_process, the search works on the settings it is given, so a caller
 * can supply its own.
 */
#include "terminfo/terminfo_search.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <fmt/format.h>

#include "core/settings.hpp"
#include "core/utf8.hpp"

namespace qor {
namespace {

constexpr std::string_view default_directory = "/usr/share/terminfo";

// A home directory that cannot be looked up is simply not searched.
std::optional<std::string> home_from_user_database() {
    // sysconf gives -1 when there is no fixed limit, and the value is only a hint in any case, so
    // the loop below can enlarge the buffer.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024, '\0');
    constexpr std::size_t largest_buffer = 1 << 20;
    while (true) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the buffer was too small. It doubles, 1024 to 2048 and so on, until it has
        // reached 1 MiB; after that the error counts as a failed lookup.
        if (error == ERANGE && buffer.size() < largest_buffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // An unknown user is not an error to getpwuid_r: it returns 0 and leaves `found` null.
        if (error != 0 || found == nullptr || entry.pw_dir == nullptr)
            return std::nullopt;
        // pw_dir points into `buffer`, so the text must be copied before returning.
        return std::string(entry.pw_dir);
    }
}

// Only existence matters: whatever stat cannot reach counts as missing.
bool exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

//! The first character of a valid UTF-8 name, and its code point in lower-case hexadecimal.
std::pair<std::string, std::string> first_character_directories(std::string_view name) {
    // The name must not be empty; find_description checks that first. "xterm" gives "x" and "78".
    std::size_t unused = 0;
    const std::size_t length = utf8_sequence_length(name, unused);
    const char32_t code_point = decode_utf8_sequence(name, length);
    return {std::string(name.substr(0, length)),
            fmt::format("{:x}", static_cast<std::uint32_t>(code_point))};
}

}  // namespace

TerminfoEnvironment TerminfoEnvironment::from_process() {
    TerminfoEnvironment environment{
        .term = read_setting(settings::term).text,
        .terminfo = read_setting(settings::terminfo).text,
        .terminfo_dirs = read_setting(settings::terminfo_dirs).text,
        .home = read_setting(settings::home).text,
        .msyscon = read_setting(settings::msyscon).text,
    };
    // An empty HOME would make the search relative to the working directory.
    if (!environment.home || environment.home->empty())
        environment.home = home_from_user_database();
    return environment;
}

std::vector<std::string> description_directories(const TerminfoEnvironment& environment) {
    std::vector<std::string> directories;
    if (environment.terminfo)
        directories.push_back(*environment.terminfo);
    if (environment.terminfo_dirs && is_valid_utf8(*environment.terminfo_dirs)) {
        const std::string_view dirs = *environment.terminfo_dirs;
        std::size_t start = 0;
        while (true) {
            const std::size_t colon = dirs.find(':', start);
            // "/a::/b" gives /a, the default directory and /b. For the last part `colon` is npos,
            // and substr cuts the oversized length to what is left. An empty setting still yields
            // one part, the default directory.
            const std::string_view part = dirs.substr(start, colon - start);
            directories.emplace_back(part.empty() ? default_directory : part);
            if (colon == std::string_view::npos)
                break;
            start = colon + 1;
        }
        return directories;
    }
    if (environment.home)
        directories.push_back(*environment.home + "/.terminfo");
    for (const char* system :
         {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/boot/system/data/terminfo"}) {
        directories.emplace_back(system);
    }
    return directories;
}

std::optional<std::string> find_description(std::string_view term_name,
                                            const TerminfoEnvironment& environment) {
    if (term_name.empty() || !is_valid_utf8(term_name))
        return std::nullopt;
    const auto [first, first_in_hex] = first_character_directories(term_name);
    for (const std::string& directory : description_directories(environment)) {
        // Skipping a missing directory here saves probing both paths under it.
        if (!exists(directory))
            continue;
        for (const std::string& subdirectory : {first, first_in_hex}) {
            std::string path = fmt::format("{}/{}/{}", directory, subdirectory, term_name);
            // The first hit ends the search, even if the file later proves unreadable; later
            // directories are not tried then.
            if (exists(path))
                return path;
        }
    }
    return std::nullopt;
}

}  // namespace qor
