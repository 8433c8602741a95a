/*
 * Works out how many whole processors a process may use from the control group files below a given
 * root. The process's own group line picks the version, and each version has its own lookup:
 * version 2 expects one fixed hierarchy, while version 1 first has to find the mount that holds
 * the group. Both then walk from the group's directory up to the mount point and keep the smallest
 * limit, since a parent's limit binds its children too. Input that cannot be read or parsed gives
 * an empty optional, not an error.
 */
#include "run/cgroup_quota.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/decimal.hpp"
#include "core/utf8.hpp"
#include "core/white_space.hpp"

namespace qor {
namespace {

namespace fs = std::filesystem;

enum class CgroupVersion { v1, v2 };

struct ProcessGroup {
    CgroupVersion version = CgroupVersion::v2;
    std::string path;  //!< relative to the hierarchy's root, without the leading "/"
};

// Missing and unreadable files contribute nothing to the quota.
std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string contents{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        return std::nullopt;
    return contents;
}

// Neighbouring separators give empty parts, and even empty text gives one part, so callers may use
// front() unchecked. The parts are views into `text` and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

// Compares whole entries, so "cpuset,cpuacct" does not contain "cpu".
bool contains_token(std::string_view list, std::string_view token) {
    const auto tokens = split(list, ',');
    return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

std::optional<std::uint64_t> parse_unsigned(std::string_view text) {
    const auto parsed = parse_decimal(text);
    if (const auto* value = std::get_if<std::uint64_t>(&parsed))
        return *value;
    return std::nullopt;
}

// The group the process belongs to: a version-1 line with the cpu controller
// wins over a version-2 line, whatever their order.
std::optional<ProcessGroup> process_group(std::string_view cgroup_file) {
    std::optional<ProcessGroup> chosen;
    for (const std::string_view line : split(cgroup_file, '\n')) {
        const std::size_t first_colon = line.find(':');
        if (first_colon == std::string_view::npos)
            continue;
        // Only the first two colons separate fields; later ones stay in the path.
        // "4:cpu,cpuacct:/a/b" gives the controllers "cpu,cpuacct" and the group path "a/b".
        const std::string_view rest = line.substr(first_colon + 1);
        const std::size_t second_colon = rest.find(':');
        const std::string_view controllers = rest.substr(0, second_colon);
        const bool has_path = second_colon != std::string_view::npos;
        const std::string_view path = has_path ? rest.substr(second_colon + 1) : std::string_view{};
        const std::string group_path(path.empty() ? path : path.substr(1));

        // A version-2 line such as "0::/a/b" names no controllers. It is taken only while nothing
        // is chosen, so it cannot displace a version-1 line seen earlier.
        if (controllers.empty()) {
            if (!chosen && has_path)
                chosen = ProcessGroup{CgroupVersion::v2, group_path};
        } else if (is_valid_utf8(controllers) && contains_token(controllers, "cpu")) {
            if (has_path) {
                chosen = ProcessGroup{CgroupVersion::v1, group_path};
            } else {
                chosen.reset();
            }
        }
    }
    return chosen;
}

// The directories from `base`/`relative` up to `base` itself, innermost first.
// "." and ".." components are resolved so that the walk never leaves `base`.
std::vector<fs::path> directories_up_to(const fs::path& base, std::string_view relative) {
    // For "a/../b/c" the ".." takes back "a", and the result is base/b/c, base/b, base. A ".."
    // with nothing left to take back is ignored.
    std::vector<std::string_view> components;
    for (const std::string_view component : split(relative, '/')) {
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            if (!components.empty())
                components.pop_back();
            continue;
        }
        components.push_back(component);
    }
    // Starting with `base` keeps the result from being empty, so callers can take front() as the
    // group's own directory.
    std::vector<fs::path> directories{base};
    for (const std::string_view component : components) {
        directories.push_back(directories.back() / component);
    }
    std::reverse(directories.begin(), directories.end());
    return directories;
}

// The division drops the fraction: 250000 per 100000 gives 2, and 50000 per 100000 gives 0, so a
// quota of 0 is possible and differs from no quota.
void lower_quota(std::optional<std::size_t>& quota, std::uint64_t limit, std::uint64_t period) {
    if (period == 0)
        return;
    const auto processors = static_cast<std::size_t>(limit / period);
    quota = quota ? std::min(*quota, processors) : processors;
}

std::optional<std::size_t> v2_quota(const fs::path& root, const std::string& group_path) {
    const fs::path hierarchy = root / "sys/fs/cgroup";
    const std::vector<fs::path> directories = directories_up_to(hierarchy, group_path);
    std::error_code error;
    // Without this file in the group's own directory no level is read at all. The error_code
    // overload makes a failed check count as absent instead of throwing.
    if (!fs::exists(directories.front() / "cgroup.controllers", error))
        return std::nullopt;

    std::optional<std::size_t> quota;
    for (const fs::path& directory : directories) {
        const std::optional<std::string> cpu_max = read_file(directory / "cpu.max");
        if (!cpu_max)
            continue;
        const std::string_view first_line = split(*cpu_max, '\n').front();
        // A line without a space ends the walk, and what the inner levels gave stands. Past this
        // check the split has at least two parts, so parts[1] exists.
        if (first_line.find(' ') == std::string_view::npos)
            break;
        const auto parts = split(first_line, ' ');
        // A group without a limit has "max 100000" here: "max" is no number, so this level is
        // passed over and its parents still count.
        const auto limit = parse_unsigned(parts[0]);
        const auto period = parse_unsigned(parts[1]);
        if (limit && period)
            lower_quota(quota, *limit, *period);
    }
    return quota;
}

std::optional<std::uint64_t> read_v1_number(const fs::path& file) {
    const std::optional<std::string> contents = read_file(file);
    if (!contents)
        return std::nullopt;
    // The kernel ends the number with a newline, which has to go before parsing.
    return parse_unsigned(trim_white_space(*contents));
}

std::optional<std::size_t> v1_quota_below(const fs::path& mount_point,
                                          std::string_view group_path) {
    std::optional<std::size_t> quota;
    for (const fs::path& directory : directories_up_to(mount_point, group_path)) {
        const auto limit = read_v1_number(directory / "cpu.cfs_quota_us");
        const auto period = read_v1_number(directory / "cpu.cfs_period_us");
        if (limit && period)
            lower_quota(quota, *limit, *period);
    }
    return quota;
}

// `prefix` names whole leading components of `path`; returns the rest.
std::optional<std::string_view> strip_path_prefix(std::string_view path, std::string_view prefix) {
    while (prefix.ends_with('/'))
        prefix.remove_suffix(1);
    if (prefix.empty())
        return path;
    if (!path.starts_with(prefix))
        return std::nullopt;
    const std::string_view rest = path.substr(prefix.size());
    // The prefix must end at a component boundary: "docker" fits "docker/a" and leaves "/a", but
    // does not fit "docker2/a". The slash left in front does no harm, because directories_up_to()
    // skips empty components.
    if (!rest.empty() && rest.front() != '/')
        return std::nullopt;
    return rest;
}

struct V1Mount {
    fs::path mount_point;
    std::string group_path;
};

// The cpu controller's mount point from the mount table, with the group path
// made relative to the mounted sub-path.
std::optional<V1Mount> v1_mount_from_mountinfo(const fs::path& root, std::string_view group_path) {
    const std::optional<std::string> mountinfo = read_file(root / "proc/self/mountinfo");
    if (!mountinfo)
        return std::nullopt;
    for (const std::string_view raw_line : split(*mountinfo, '\n')) {
        const auto fields = split(trim_white_space(raw_line), ' ');
        if (fields.size() < 5)
            continue;
        // Counted from the end because the number of optional fields before the type varies from
        // line to line. Fields 3 and 4, the mounted sub-path and the mount point, come before
        // those and keep their places.
        const std::string_view file_system_type = fields[fields.size() - 3];
        if (file_system_type != "cgroup" || !contains_token(fields.back(), "cpu"))
            continue;
        std::string_view sub_path = fields[3];
        if (sub_path.starts_with('/'))
            sub_path.remove_prefix(1);
        if (const auto rest = strip_path_prefix(group_path, sub_path)) {
            // relative_path() drops the leading slash, because joining an absolute path would
            // replace `root`. For the group "docker/a" and the sub-path "/docker" mounted at
            // /mnt/cpu this gives root/mnt/cpu and "/a".
            return V1Mount{root / fs::path(fields[4]).relative_path(), std::string(*rest)};
        }
    }
    return std::nullopt;
}

bool group_directory_exists(const fs::path& mount_point, std::string_view group_path) {
    std::error_code error;
    return fs::is_directory(directories_up_to(mount_point, group_path).front(), error);
}

// The first mount point that holds the group decides; the mount table is
// consulted only when neither standard mount point does.
std::optional<std::size_t> v1_quota(const fs::path& root, const std::string& group_path) {
    for (const std::string_view standard : {"sys/fs/cgroup/cpu", "sys/fs/cgroup/cpu,cpuacct"}) {
        const fs::path mount_point = root / standard;
        if (group_directory_exists(mount_point, group_path)) {
            return v1_quota_below(mount_point, group_path);
        }
    }
    const std::optional<V1Mount> found = v1_mount_from_mountinfo(root, group_path);
    if (found && group_directory_exists(found->mount_point, found->group_path)) {
        return v1_quota_below(found->mount_point, found->group_path);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> cpu_quota(const fs::path& root) {
    const std::optional<std::string> cgroup_file = read_file(root / "proc/self/cgroup");
    if (!cgroup_file)
        return std::nullopt;
    const std::optional<ProcessGroup> group = process_group(*cgroup_file);
    if (!group)
        return std::nullopt;
    return group->version == CgroupVersion::v2 ? v2_quota(root, group->path)
                                               : v1_quota(root, group->path);
}

}  // namespace qor
