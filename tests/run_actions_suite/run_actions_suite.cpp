// A suite made by code: three tests registered from a table, each body
// carrying its own value, and actions around the run that write what they
// see straight to standard output. RUN_ACTIONS_PANIC=start or =end makes
// that action panic; =end-crash makes the end action crash the process.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "qor/check.hpp"
#include "qor/panic.hpp"
#include "qor/test.hpp"

namespace {

std::atomic<int> values_seen{0};

void write_out(std::string_view text) {
    QOR_CHECK(::write(1, text.data(), text.size()) == static_cast<ssize_t>(text.size()));
}

bool panics_at(std::string_view action) {
    const char* setting = std::getenv("RUN_ACTIONS_PANIC");
    return setting != nullptr && action == setting;
}

[[maybe_unused]] const bool registered = [] {
    qor::at_run_start([] {
        write_out("start action\n");
        if (panics_at("start"))
            QOR_PANIC("the start action failed");
    });
    qor::at_run_end([] {
        write_out(fmt::format("end action after values summing to {}\n", values_seen.load()));
        if (panics_at("end"))
            QOR_PANIC("the end action failed");
        // A crash the sanitizers leave to the process: they take faults themselves.
        if (panics_at("end-crash"))
            std::abort();
    });
    qor::at_run_end([] { write_out("registered last, ends first\n"); });
    for (const int value : {1, 2, 4}) {
        qor::TestMeta meta;
        meta.name = fmt::format("table/{}", value);
        meta.source_path = "tests/run_actions_suite/run_actions_suite.cpp";
        qor::register_test({std::move(meta), [value] { values_seen += value; }});
    }
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    return qor::run_registered_tests(argc, argv);
}
