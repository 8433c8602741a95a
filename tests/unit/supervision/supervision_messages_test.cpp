// The supervision channel's bytes: every message and the plan survive the
// trip through the wire format, whatever pieces the bytes arrive in, and
// bytes that are no message are refused.
#include "supervision/supervision_messages.hpp"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qor {
namespace {

// Leaves `meta` at its default. Without a duration the run time is derived from the identifier,
// for example 2,000,006 ns for id 2, so a run time lost on the way differs from the one sent for
// any id but 0.
TestCompletion completion(std::size_t id, Outcome outcome,
                          std::optional<std::chrono::nanoseconds> duration, std::string output,
                          std::optional<std::string> panic_message = std::nullopt) {
    TestCompletion made;
    made.test_id = id;
    made.outcome = std::move(outcome);
    made.duration = duration;
    made.output = std::move(output);
    // Measured whether or not the run reports time: set even where `duration` is not.
    made.run_time = duration.value_or(std::chrono::nanoseconds(id * 1'000'003));
    made.panic_message = std::move(panic_message);
    return made;
}

// Every field of a completion, named: adding a field to TestCompletion stops
// this from compiling until the field is carried by the channel (or, like
// `meta`, said to be the parent's own) and compared below.
void expect_same_completion(const TestCompletion& sent, const TestCompletion& got) {
    const auto& [test_id, meta, outcome, duration, output, run_time, panic_message] = sent;
    (void)meta;  // the parent fills it in from its own table
    // These are expectations rather than assertions, so one failing message shows every field that
    // was damaged.
    EXPECT_EQ(test_id, got.test_id);
    EXPECT_EQ(outcome, got.outcome);
    EXPECT_EQ(duration, got.duration);
    EXPECT_EQ(output, got.output);
    EXPECT_EQ(run_time, got.run_time);
    EXPECT_EQ(panic_message, got.panic_message);
}

// Every kind of message, with texts that are empty, binary and large.
std::vector<ChildMessage> every_kind_of_message() {
    // The binary text is built with an explicit length, as the constructor would otherwise stop at
    // the nul; 18 includes the literal's own terminator. Completion 8 has an empty panic message
    // where others have none, and the two must stay distinct. The output of 70,000 bytes does not
    // fit a 16-bit length, and 1 << 40 does not fit a 32-bit size.
    return {
        {ChildMessage::Started{0}},
        {ChildMessage::Started{9'999}},
        {ChildMessage::LongRunning{3}},
        {ChildMessage::Result{completion(1, Outcome::ok(), std::nullopt, "")}},
        {ChildMessage::Result{completion(2, Outcome::failed(), std::chrono::nanoseconds(1'500),
                                         std::string("bytes\0with a nul\xff", 18))}},
        {ChildMessage::Result{completion(3, Outcome::failed_with_message("the reason"),
                                         std::chrono::nanoseconds(0), std::string(70'000, 'x'),
                                         "Q760 host test runner failed with exit status: 1")}},
        {ChildMessage::Result{completion(8, Outcome::failed(), std::nullopt, "", "")}},
        {ChildMessage::Result{completion(4, Outcome::ignored(), std::nullopt, "")}},
        {ChildMessage::Result{
            completion(5, Outcome::time_limit_exceeded(), std::chrono::seconds(3), "slow\n")}},
        {ChildMessage::Flush{}},
        {ChildMessage::Output{{0, 0}}},
        {ChildMessage::Output{{1ULL << 40, 17}}},
        {ChildMessage::CrashOutput{6, "printed before the abort\n"}},
        {ChildMessage::Done{}},
        {ChildMessage::TimedOut{7, "printed before the hang\nstack backtrace:\n"}},
    };
}

void expect_same(const ChildMessage& sent, const ChildMessage& received) {
    // Leaves this helper when the kinds differ, so that the `std::get` calls below cannot throw.
    // For Flush and Done, which carry nothing, this is the whole comparison; a new kind with
    // contents needs a branch of its own.
    ASSERT_EQ(sent.value.index(), received.value.index());
    if (const auto* started = std::get_if<ChildMessage::Started>(&sent.value)) {
        EXPECT_EQ(started->test_id, std::get<ChildMessage::Started>(received.value).test_id);
    }
    if (const auto* warned = std::get_if<ChildMessage::LongRunning>(&sent.value)) {
        EXPECT_EQ(warned->test_id, std::get<ChildMessage::LongRunning>(received.value).test_id);
    }
    if (const auto* output = std::get_if<ChildMessage::Output>(&sent.value)) {
        EXPECT_EQ(output->sizes, std::get<ChildMessage::Output>(received.value).sizes);
    }
    if (const auto* crash = std::get_if<ChildMessage::CrashOutput>(&sent.value)) {
        const auto& got = std::get<ChildMessage::CrashOutput>(received.value);
        EXPECT_EQ(crash->test_id, got.test_id);
        EXPECT_EQ(crash->output, got.output);
    }
    if (const auto* timed_out = std::get_if<ChildMessage::TimedOut>(&sent.value)) {
        const auto& got = std::get<ChildMessage::TimedOut>(received.value);
        EXPECT_EQ(timed_out->test_id, got.test_id);
        EXPECT_EQ(timed_out->output, got.output);
    }
    if (const auto* result = std::get_if<ChildMessage::Result>(&sent.value)) {
        expect_same_completion(result->completion,
                               std::get<ChildMessage::Result>(received.value).completion);
    }
}

// Feeds the bytes in order, the last piece being shorter when the size does not divide evenly, and
// takes out all messages completed so far after each piece.
std::vector<ChildMessage> decode_in_pieces(const std::string& bytes, std::size_t piece_size) {
    ChildMessageDecoder decoder;
    std::vector<ChildMessage> received;
    for (std::size_t at = 0; at < bytes.size(); at += piece_size) {
        decoder.feed(std::string_view(bytes).substr(at, piece_size));
        // `next` returns nothing both when bytes are still missing and when they are wrong; only
        // this flag tells the two apart.
        bool corrupt = false;
        // A loop because one piece can complete several messages, while a piece of a single byte
        // mostly completes none.
        while (std::optional<ChildMessage> message = decoder.next(corrupt))
            received.push_back(std::move(*message));
        EXPECT_FALSE(corrupt);
    }
    // Leftover bytes would mean that the encoder wrote more than the decoder took for the same
    // messages.
    EXPECT_FALSE(decoder.has_partial());
    return received;
}

TEST(SupervisionMessages, EveryMessageRoundTripsWhateverPiecesTheBytesArriveIn) {
    const std::vector<ChildMessage> sent = every_kind_of_message();
    std::string bytes;
    for (const ChildMessage& message : sent)
        append_message(bytes, message);
    // Single bytes split every field, 7 is out of step with the 8-byte numbers, 4096 spreads the
    // large output over many feeds, and the last size delivers everything at once.
    for (const std::size_t piece_size :
         {std::size_t{1}, std::size_t{7}, std::size_t{4096}, bytes.size()}) {
        SCOPED_TRACE(piece_size);
        const std::vector<ChildMessage> received = decode_in_pieces(bytes, piece_size);
        // Has to stop the test here, since the loop below indexes both lists by the same position.
        ASSERT_EQ(received.size(), sent.size());
        for (std::size_t i = 0; i < sent.size(); ++i)
            expect_same(sent[i], received[i]);
    }
}

TEST(SupervisionMessages, AnIncompleteMessageWaitsForTheRestOfItsBytes) {
    std::string bytes;
    append_message(bytes, {ChildMessage::CrashOutput{1, "partial"}});
    ChildMessageDecoder decoder;
    // Only the last byte is held back: the kind and the length are already known, and the message
    // still must not be handed out early.
    decoder.feed(std::string_view(bytes).substr(0, bytes.size() - 1));
    bool corrupt = false;
    EXPECT_FALSE(decoder.next(corrupt));
    EXPECT_FALSE(corrupt);
    EXPECT_TRUE(decoder.has_partial());
}

TEST(SupervisionMessages, BytesThatAreNoMessageAreRefused) {
    std::string unknown_kind;
    append_message(unknown_kind, {ChildMessage::Flush{}});
    // The first byte of a message is its kind, and no kind uses this value.
    unknown_kind[0] = '\x7f';

    std::string body_too_short;
    append_message(body_too_short, {ChildMessage::Started{1}});
    // Bytes 1 to 8 hold the body length, lowest byte first. For Started it is 8, so changing the
    // first of them is enough to make it 4.
    body_too_short[1] = 4;  // the body claims 4 bytes: a test id needs 8
    // Cut to 13 bytes, the kind, the length and the 4 bytes claimed, so that the message is
    // complete by its own account and the decoder has no reason to wait for more.
    body_too_short.resize(1 + 8 + 4);

    std::string bad_outcome;
    append_message(bad_outcome, {ChildMessage::Result{completion(0, Outcome::ok(), {}, "")}});
    // Offset 17: one byte of kind, 8 of length and 8 of test id come before it.
    bad_outcome[1 + 8 + 8] = 42;  // the outcome kind follows the test id

    // Each case gets a fresh decoder, so the corrupt bytes of one cannot affect the next.
    for (const std::string& bytes : {unknown_kind, body_too_short, bad_outcome}) {
        ChildMessageDecoder decoder;
        decoder.feed(bytes);
        bool corrupt = false;
        EXPECT_FALSE(decoder.next(corrupt));
        EXPECT_TRUE(corrupt);
    }
}

TEST(SupervisionMessages, ThePlanRoundTripsAndMalformedPlansAreRefused) {
    const RunPlan plan{2, {{5, 0}, {0, 1}, {17, 2}}};
    std::string record;
    append_plan(record, plan);
    // The record starts with a length prefix that `decode_plan` does not expect, so the prefix is
    // cut off first. The check stops the test before a record too short for that could be sliced.
    ASSERT_GT(record.size(), plan_length_size);
    const std::string_view body = std::string_view(record).substr(plan_length_size);
    EXPECT_EQ(decode_plan(body), plan);

    // The body has to be used up exactly: one byte missing and one byte too many are both refused.
    EXPECT_EQ(decode_plan(body.substr(0, body.size() - 1)), std::nullopt);
    EXPECT_EQ(decode_plan(std::string(body) + "x"), std::nullopt);
    std::string no_threads;
    append_plan(no_threads, RunPlan{0, {}});
    // The encoder writes a plan with zero threads without complaint; it is the decoder that turns
    // it down.
    EXPECT_EQ(decode_plan(std::string_view(no_threads).substr(plan_length_size)), std::nullopt);
}

}  // namespace
}  // namespace qor
