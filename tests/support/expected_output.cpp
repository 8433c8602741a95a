/*
 * Turns the parts of a run's text that differ between runs into fixed placeholders and builds
 * expected reports that already hold those placeholders, so a test can compare or search plain
 * strings. The fixed substitutions run first, then the one for source places, then the one for
 * runner lines. Both report builders share one layout and differ in the event they name.
 */
#include "expected_output.hpp"

#include <regex>

namespace qor_test {
namespace {

// The substitutions of tests/golden/normalise.sed, in its order.
std::string golden_normalised(const std::string& text) {
    static const std::regex thread_id(R"((thread '[^']*' )\([0-9]+\))");
    static const std::regex wall_time(R"(finished in [0-9]+\.[0-9]+s)");
    // The class after the first digit also takes exponents, so 1.5e-05 is replaced whole.
    static const std::regex exec_time(R"("exec_time": [0-9][0-9.e+-]*)");
    std::string result = std::regex_replace(text, thread_id, "$1(<tid>)");
    result = std::regex_replace(result, wall_time, "finished in <seconds>s");
    return std::regex_replace(result, exec_time, "\"exec_time\": <seconds>");
}

std::string with_source_places(const std::string& text, SourcePlaces places) {
    // The newline in the pattern limits the match to places that end a line: "a.cpp:12:5:" becomes
    // "a.cpp:12:<col>:" or "a.cpp:<line>:<col>:", and stays as it is in mid-line.
    static const std::regex place(R"((:[0-9]+):[0-9]+:\n)");
    switch (places) {
        case SourcePlaces::exact:
            break;
        case SourcePlaces::without_columns:
            return std::regex_replace(text, place, "$1:<col>:\n");
        case SourcePlaces::without_lines_and_columns:
            return std::regex_replace(text, place, ":<line>:<col>:\n");
    }
    return text;
}

// `place` is inserted as given, so it must be in the form that the compared text was normalised
// to.
std::string thread_report(const std::string& thread, const std::string& event,
                          const std::string& place, const std::string& message) {
    return "\nthread '" + thread + "' (<tid>) " + event + " at " + place + ":\n" + message + "\n";
}

}  // namespace

std::string normalised(const std::string& text, ExtraNormalisation extra) {
    std::string result = with_source_places(golden_normalised(text), extra.source_places);
    if (extra.runner_lines) {
        static const std::regex runner_line("qor-[a-z]+-e2e: [^\n]*\n");
        result = std::regex_replace(result, runner_line, "<runner>\n");
    }
    return result;
}

std::string some_place_in(const std::string& file) {
    return file + ":<line>:<col>";
}

std::string panic_report(const std::string& thread, const std::string& place,
                         const std::string& message) {
    return thread_report(thread, "panicked", place, message);
}

std::string check_failure_report(const std::string& thread, const std::string& place,
                                 const std::string& message) {
    return thread_report(thread, "failed a check", place, message);
}

std::string captured_output_header(const std::string& test) {
    return "\n---- " + test + " stdout ----\n";
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

}  // namespace qor_test
