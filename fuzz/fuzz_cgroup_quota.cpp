// The control-group parsers on fixture trees built from the input in a
// temporary directory. The input is split at NUL bytes: the first record is
// proc/self/cgroup, the second proc/self/mountinfo, and each further record is
// "relative/path\ncontents" for one more file (components "", "." and ".."
// dropped, so every file stays inside the tree). Checked properties:
// - the same tree gives the same quota twice;
// - a quota is limit / period for a pair some file of the tree holds (a
//   cpu.max line "LIMIT PERIOD", or cpu.cfs_quota_us beside
//   cpu.cfs_period_us): the parsers never invent a number or read outside the
//   tree.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "core/decimal.hpp"
#include "run/cgroup_quota.hpp"
#include "text_checks.hpp"

namespace {

namespace fs = std::filesystem;
using fuzz_check::require;

// One directory for the whole fuzzing process, emptied before each input.
const fs::path& tree_root() {
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "qor-fuzz-cgroup-XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr);
        return fs::path(pattern);
    }();
    return root;
}

// The path with only plain components, or nothing when none is left.
std::optional<fs::path> plain_path(std::string_view text) {
    fs::path path;
    while (!text.empty()) {
        const std::size_t slash = text.find('/');
        const std::string_view component = text.substr(0, slash);
        if (!component.empty() && component != "." && component != "..")
            path /= std::string(component);
        if (slash == std::string_view::npos)
            break;
        text.remove_prefix(slash + 1);
    }
    if (path.empty())
        return std::nullopt;
    return path;
}

std::optional<std::uint64_t> number(std::string_view text) {
    const auto parsed = qor::parse_decimal(text);
    if (const auto* value = std::get_if<std::uint64_t>(&parsed))
        return *value;
    return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Every quota a file pair of the tree could give.
std::set<std::size_t> possible_quotas(const std::map<fs::path, std::string>& files) {
    std::set<std::size_t> quotas;
    const auto add = [&](std::optional<std::uint64_t> limit, std::optional<std::uint64_t> period) {
        if (limit && period && *period != 0)
            quotas.insert(static_cast<std::size_t>(*limit / *period));
    };
    for (const auto& [path, contents] : files) {
        if (path.filename() == "cpu.max") {
            const std::string_view line = std::string_view(contents).substr(0, contents.find('\n'));
            const std::size_t space = line.find(' ');
            if (space == std::string_view::npos)
                continue;
            const std::string_view second = line.substr(space + 1);
            add(number(line.substr(0, space)), number(second.substr(0, second.find(' '))));
        } else if (path.filename() == "cpu.cfs_quota_us") {
            const auto period = files.find(path.parent_path() / "cpu.cfs_period_us");
            if (period != files.end())
                add(number(trimmed(contents)), number(trimmed(period->second)));
        }
    }
    return quotas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& root = tree_root();
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        fs::remove_all(entry.path());

    const auto records = fuzz_check::split_records({reinterpret_cast<const char*>(data), size});
    std::map<fs::path, std::string> files;
    files["proc/self/cgroup"] = records[0];
    if (records.size() > 1)
        files["proc/self/mountinfo"] = records[1];
    // A handful of files is enough to build any hierarchy the parsers walk.
    for (std::size_t i = 2; i < records.size() && i < 18; ++i) {
        const std::string_view record = records[i];
        const std::size_t newline = record.find('\n');
        if (newline == std::string_view::npos)
            continue;
        if (const auto path = plain_path(record.substr(0, newline)))
            files[*path] = std::string(record.substr(newline + 1));
    }

    std::error_code error;
    for (const auto& [path, contents] : files) {
        fs::create_directories((root / path).parent_path(), error);
        std::ofstream(root / path, std::ios::binary) << contents;
    }

    const std::optional<std::size_t> quota = qor::cpu_quota(root);
    require(qor::cpu_quota(root) == quota);
    if (quota)
        require(possible_quotas(files).contains(*quota));
    return 0;
}
