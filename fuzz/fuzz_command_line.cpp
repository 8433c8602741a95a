// The command-line parser on arbitrary argument vectors and environment
// settings. The input is split at NUL bytes; a record "NAME=value" whose name
// is one of the harness's settings sets that variable, every other record is
// an argument (the first one the program name). Checked properties:
// - parsing the same words twice gives the same result;
// - a panic happens exactly when an argument is not valid UTF-8, or else only
//   when a setting that panics on a bad value is present;
// - a configuration never holds a thread count of 0, and its filters are
//   among the arguments;
// - an error message is non-empty and carries no "error: " prefix.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "core/utf8.hpp"
#include "panic/panic.hpp"
#include "text_checks.hpp"

namespace {

using fuzz_check::require;

// The settings parse_command_line reads, unset before each input.
constexpr std::string_view settings[] = {
    "QOR_TEST_UNSTABLE",     "QOR_TEST_NOCAPTURE", "QOR_TEST_SHUFFLE",
    "QOR_TEST_SHUFFLE_SEED", "QOR_TEST_TIME_UNIT", "QOR_TEST_TIME_INTEGRATION",
    "QOR_TEST_TIME_DOCTEST", "QOR_TEST_THREADS",
};

bool is_setting(std::string_view name) {
    for (const std::string_view setting : settings) {
        if (name == setting)
            return true;
    }
    return false;
}

// Settings that may panic on a bad value.
bool panicking_setting_present() {
    for (const char* name : {"QOR_TEST_SHUFFLE_SEED", "QOR_TEST_TIME_UNIT",
                             "QOR_TEST_TIME_INTEGRATION", "QOR_TEST_TIME_DOCTEST"}) {
        if (std::getenv(name) != nullptr)
            return true;
    }
    return false;
}

struct Parsed {
    std::optional<qor::ParseResult> result;
    bool panicked = false;
};

Parsed parse(const std::vector<std::string>& arguments) {
    Parsed parsed;
    const auto panic =
        qor::catch_panic([&] { parsed.result.emplace(qor::parse_command_line(arguments)); });
    parsed.panicked = panic.has_value();
    return parsed;
}

bool same(const qor::ParseResult& a, const qor::ParseResult& b) {
    if (a.index() != b.index())
        return false;
    if (const auto* config = std::get_if<qor::RunConfig>(&a))
        return *config == std::get<qor::RunConfig>(b);
    if (const auto* error = std::get_if<qor::CommandLineError>(&a))
        return error->message == std::get<qor::CommandLineError>(b).message;
    return true;
}

void check_config(const qor::RunConfig& config, const std::vector<std::string>& arguments) {
    require(!config.thread_count || *config.thread_count > 0);
    for (const std::string& filter : config.filters) {
        bool found = false;
        for (std::size_t i = 1; i < arguments.size(); ++i)
            found = found || arguments[i] == filter;
        require(found);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::string_view name : settings)
        ::unsetenv(std::string(name).c_str());

    std::vector<std::string> arguments;
    for (std::string& record :
         fuzz_check::split_records({reinterpret_cast<const char*>(data), size})) {
        const std::size_t equals = record.find('=');
        if (equals != std::string::npos && is_setting(std::string_view(record).substr(0, equals))) {
            ::setenv(record.substr(0, equals).c_str(), record.c_str() + equals + 1, 1);
        } else {
            arguments.push_back(std::move(record));
        }
    }

    bool all_valid = true;
    for (const std::string& argument : arguments)
        all_valid = all_valid && qor::is_valid_utf8(argument);

    const Parsed first = parse(arguments);
    const Parsed second = parse(arguments);
    require(first.panicked == second.panicked);
    if (!all_valid) {
        require(first.panicked);
        return 0;
    }
    if (first.panicked) {
        require(panicking_setting_present());
        return 0;
    }
    require(first.result && second.result && same(*first.result, *second.result));
    if (const auto* config = std::get_if<qor::RunConfig>(&*first.result))
        check_config(*config, arguments);
    if (const auto* error = std::get_if<qor::CommandLineError>(&*first.result)) {
        require(!error->message.empty());
        require(!error->message.starts_with("error: "));
    }
    return 0;
}
