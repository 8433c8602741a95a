/*
 * Turns run plans and child messages into length-prefixed byte records and back. Encoding appends
 * to the caller's string, with overloads of kind_of and append_body choosing the kind byte and the
 * layout for each message type. decode_body reads the same fields in the same order, so a field
 * added on one side must be added on the other. Numbers travel as eight raw bytes in the machine's
 * own byte order. ChildMessageDecoder takes bytes through feed, in pieces of any size, and next
 * then hands out one whole message per call.
 */
#include "supervision/supervision_messages.hpp"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace qor {
namespace {

// Message kinds on the wire; each message is its kind, the size of its
// body, then the body.
enum class Kind : std::uint8_t {
    // An enumerator's position is the byte that is sent, from 0 for started to 7 for timed_out, so
    // reordering them changes the format.
    started,
    long_running,
    result,
    flush,
    output,
    crash_output,
    done,
    timed_out
};

void append_number(std::string& out, std::uint64_t value) {
    char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    out.append(bytes, sizeof value);
}

// The size goes first and no terminator follows, so a text may itself hold zero bytes: "abc" takes
// eleven bytes, eight for the size and three for the characters.
void append_text(std::string& out, std::string_view text) {
    append_number(out, text.size());
    out.append(text);
}

// Reads numbers and texts off the front of a byte span; a read past its end
// marks the reader failed and yields zero or empty.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // A failure is remembered but stops nothing, so callers read all their fields in a row and ask
    // complete() once at the end.
    std::uint64_t number() {
        std::uint64_t value = 0;
        if (bytes_.size() < sizeof value) {
            failed_ = true;
            return 0;
        }
        std::memcpy(&value, bytes_.data(), sizeof value);
        bytes_.remove_prefix(sizeof value);
        return value;
    }

    std::optional<std::chrono::nanoseconds> duration() {
        const bool present = number() != 0;
        // Read even when the flag says absent, because append_duration writes both numbers either
        // way; skipping it would start the next field eight bytes early.
        const auto nanoseconds = static_cast<std::int64_t>(number());
        if (!present)
            return std::nullopt;
        return std::chrono::nanoseconds(nanoseconds);
    }

    std::optional<std::string> optional_text() {
        const bool present = number() != 0;
        std::string taken = text();
        if (!present)
            return std::nullopt;
        return taken;
    }

    std::string text() {
        const std::uint64_t size = number();
        // Checked before substr, which would quietly shorten a text whose stated size exceeds what
        // is left.
        if (size > bytes_.size()) {
            failed_ = true;
            return {};
        }
        std::string taken(bytes_.substr(0, size));
        bytes_.remove_prefix(size);
        return taken;
    }

    //! Every byte was read and no read failed.
    bool complete() const { return !failed_ && bytes_.empty(); }

  private:
    // The unread rest, a view only: the bytes behind it must outlive the reader, while the texts
    // handed out are copies.
    std::string_view bytes_;
    bool failed_ = false;
};

void append_body(std::string& out, const ChildMessage::Started& started) {
    append_number(out, started.test_id);
}

void append_body(std::string& out, const ChildMessage::LongRunning& long_running) {
    append_number(out, long_running.test_id);
}

// Takes sixteen bytes whether present or not. The leading flag tells a duration of zero from none
// at all.
void append_duration(std::string& out, std::optional<std::chrono::nanoseconds> duration) {
    append_number(out, duration ? 1 : 0);
    append_number(out, static_cast<std::uint64_t>(
                           duration.value_or(std::chrono::nanoseconds::zero()).count()));
}

void append_optional_text(std::string& out, const std::optional<std::string>& text) {
    append_number(out, text ? 1 : 0);
    append_text(out, text.value_or(std::string()));
}

// Every field of the completion but `meta`, which the parent has from its own
// copy of the test table.
void append_body(std::string& out, const ChildMessage::Result& result) {
    const TestCompletion& completion = result.completion;
    append_number(out, completion.test_id);
    append_number(out, static_cast<std::uint64_t>(completion.outcome.kind));
    append_text(out, completion.outcome.message);
    append_duration(out, completion.duration);
    append_text(out, completion.output);
    append_duration(out, completion.run_time);
    append_optional_text(out, completion.panic_message);
}

void append_body(std::string& out, const ChildMessage::CrashOutput& crash) {
    append_number(out, crash.test_id);
    append_text(out, crash.output);
}

void append_body(std::string& out, const ChildMessage::TimedOut& timed_out) {
    append_number(out, timed_out.test_id);
    append_text(out, timed_out.output);
}

// An empty body still makes a record: the kind byte and a size of zero, nine bytes in all.
void append_body(std::string& /*out*/, const ChildMessage::Flush& /*flush*/) {}

void append_body(std::string& out, const ChildMessage::Output& output) {
    append_number(out, output.sizes.standard_output);
    append_number(out, output.sizes.standard_error);
}

void append_body(std::string& /*out*/, const ChildMessage::Done& /*done*/) {}

constexpr Kind kind_of(const ChildMessage::Started&) {
    return Kind::started;
}
constexpr Kind kind_of(const ChildMessage::LongRunning&) {
    return Kind::long_running;
}
constexpr Kind kind_of(const ChildMessage::Result&) {
    return Kind::result;
}
constexpr Kind kind_of(const ChildMessage::Flush&) {
    return Kind::flush;
}
constexpr Kind kind_of(const ChildMessage::Output&) {
    return Kind::output;
}
constexpr Kind kind_of(const ChildMessage::CrashOutput&) {
    return Kind::crash_output;
}
constexpr Kind kind_of(const ChildMessage::Done&) {
    return Kind::done;
}
constexpr Kind kind_of(const ChildMessage::TimedOut&) {
    return Kind::timed_out;
}

// Checks the range before the cast. An enumerator placed after time_limit_exceeded would be
// refused here until the bound is moved.
std::optional<Outcome::Kind> outcome_kind(std::uint64_t value) {
    if (value > static_cast<std::uint64_t>(Outcome::Kind::time_limit_exceeded))
        return std::nullopt;
    return static_cast<Outcome::Kind>(value);
}

// Yields nothing for an unknown kind, an outcome out of range, or a body that is shorter or longer
// than its fields.
std::optional<ChildMessage> decode_body(Kind kind, std::string_view body) {
    Reader reader(body);
    ChildMessage message{ChildMessage::Done{}};
    switch (kind) {
        case Kind::started:
            message.value = ChildMessage::Started{reader.number()};
            break;
        case Kind::long_running:
            message.value = ChildMessage::LongRunning{reader.number()};
            break;
        case Kind::result: {
            TestCompletion completion;
            completion.test_id = reader.number();
            const std::optional<Outcome::Kind> outcome = outcome_kind(reader.number());
            if (!outcome)
                return std::nullopt;
            completion.outcome = {*outcome, reader.text()};
            completion.duration = reader.duration();
            completion.output = reader.text();
            completion.run_time = reader.duration();
            completion.panic_message = reader.optional_text();
            message.value = ChildMessage::Result{std::move(completion)};
            break;
        }
        case Kind::flush:
            message.value = ChildMessage::Flush{};
            break;
        case Kind::output: {
            // Taken into a local first, which keeps the reads in the order append_body wrote them.
            const std::uint64_t standard_output = reader.number();
            message.value = ChildMessage::Output{{standard_output, reader.number()}};
            break;
        }
        case Kind::crash_output: {
            const std::size_t test_id = reader.number();
            message.value = ChildMessage::CrashOutput{test_id, reader.text()};
            break;
        }
        case Kind::done:
            message.value = ChildMessage::Done{};
            break;
        case Kind::timed_out: {
            const std::size_t test_id = reader.number();
            message.value = ChildMessage::TimedOut{test_id, reader.text()};
            break;
        }
        // The kind was cast from a raw byte, so it may match no enumerator; 8, for one, ends up
        // here.
        default:
            return std::nullopt;
    }
    if (!reader.complete())
        return std::nullopt;
    return message;
}

// A message's head: its kind (one byte) and its body's size.
constexpr std::size_t head_size = 1 + sizeof(std::uint64_t);

}  // namespace

// The body is built apart because its size must precede it. Three tests give 16 + 3 * 16 = 64
// bytes of body and a record of 72.
void append_plan(std::string& out, const RunPlan& plan) {
    std::string body;
    append_number(body, plan.thread_count);
    append_number(body, plan.tests.size());
    for (const PlannedTest& test : plan.tests) {
        append_number(body, test.table_index);
        append_number(body, test.test_id);
    }
    append_number(out, body.size());
    out += body;
}

// Expects the body alone, without the size that append_plan puts in front of it.
std::optional<RunPlan> decode_plan(std::string_view record) {
    Reader reader(record);
    RunPlan plan;
    plan.thread_count = reader.number();
    const std::uint64_t count = reader.number();
    // Each test takes sixteen bytes, so a count beyond this cannot be true and is refused before
    // reserve asks for memory. The bound is loose: 64 bytes let a count of 4 through though only 3
    // fit after the two leading numbers, and complete() then refuses it.
    if (count > record.size() / (2 * sizeof(std::uint64_t)))
        return std::nullopt;
    plan.tests.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::size_t table_index = reader.number();
        plan.tests.push_back({table_index, reader.number()});
    }
    // A plan without tests is accepted, one without threads is not.
    if (!reader.complete() || plan.thread_count == 0)
        return std::nullopt;
    return plan;
}

void append_message(std::string& out, const ChildMessage& message) {
    std::visit(
        [&out](const auto& value) {
            out.push_back(static_cast<char>(kind_of(value)));
            // An offset rather than a pointer, since appending the body may move the string's
            // storage.
            const std::size_t size_at = out.size();
            append_number(out, 0);
            append_body(out, value);
            // Fills in the size once the body is written. For Started in an empty string, size_at
            // is 1 and the end is 17, so the body size is 17 - 1 - 8 = 8.
            const std::uint64_t body_size = out.size() - size_at - sizeof(std::uint64_t);
            std::memcpy(out.data() + size_at, &body_size, sizeof body_size);
        },
        message.value);
}

void ChildMessageDecoder::feed(std::string_view bytes) {
    // What was read is dropped before the buffer grows, so it stays as
    // small as the largest message.
    if (read_ > 0) {
        buffer_.erase(0, read_);
        read_ = 0;
    }
    buffer_.append(bytes);
}

// To be called until it yields nothing. With corrupt false that means the next message is not
// whole yet; with corrupt true its bytes do not decode, and read_ stays where it is, so another
// call meets the same bytes.
std::optional<ChildMessage> ChildMessageDecoder::next(bool& corrupt) {
    corrupt = false;
    const std::string_view waiting = std::string_view(buffer_).substr(read_);
    if (waiting.size() < head_size)
        return std::nullopt;
    const auto kind = static_cast<Kind>(waiting[0]);
    std::uint64_t body_size = 0;
    std::memcpy(&body_size, waiting.data() + 1, sizeof body_size);
    // The head is known to be there, so the subtraction cannot wrap, whereas adding head_size to a
    // huge body_size could.
    if (body_size > waiting.size() - head_size)
        return std::nullopt;
    std::optional<ChildMessage> message =
        decode_body(kind, waiting.substr(head_size, static_cast<std::size_t>(body_size)));
    if (!message) {
        corrupt = true;
        return std::nullopt;
    }
    // Only moves the mark; the bytes themselves stay until the next feed. A Started message moves
    // it by 9 + 8 = 17.
    read_ += head_size + static_cast<std::size_t>(body_size);
    return message;
}

}  // namespace qor
