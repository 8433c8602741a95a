/*
 * Tracks mock objects by address, with their mocked methods, strictness and leak permission, and
 * verifies their expectations. A method's mocker enters the table through attach and leaves it in
 * its destructor, which verifies first. Verification can also be asked for earlier through Mock,
 * for all methods of one object. What still has methods and expectations when the table is
 * destroyed counts as leaked and ends the program with exit code 1. The table is guarded by
 * mock_mutex(), which some functions take themselves and others expect to be held.
 */
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gmock/internal/mock_objects.h"

namespace testing {
namespace detail {
namespace {

// The default values describe a mock nobody configured, so a missing record and a fresh one give
// the same strictness.
struct MockRecord {
    Strictness strictness = Strictness::naggy;
    bool leak_allowed = false;
    bool expectations_set = false;
    std::vector<MockerBase*> methods;
};

// Expectations of a mock never destroyed are never verified: such mocks end
// the program with an error when the registry ends, at the program's exit.
void report_leaked_mocks(const std::unordered_map<const void*, MockRecord>& mocks) {
    int leaked = 0;
    for (const auto& mock : mocks) {
        // Mockers remove themselves when destroyed, so a non-empty method list means that the mock
        // still exists.
        if (mock.second.expectations_set && !mock.second.leak_allowed &&
            !mock.second.methods.empty()) {
            std::fprintf(stderr,
                         "ERROR: this mock object should be deleted but never is. Its address "
                         "is @%p.\n",
                         mock.first);
            ++leaked;
        }
    }
    if (leaked == 0)
        return;
    std::fprintf(stderr,
                 "ERROR: %d leaked mock object%s found at program exit. Expectations on a mock "
                 "object are verified when the object is destructed. Leaking a mock means that "
                 "its expectations aren't verified, which is usually a test bug. If you really "
                 "intend to leak a mock, you can suppress this error using "
                 "testing::Mock::AllowLeak(mock_object), or you may use a fake or stub instead "
                 "of a mock.\n",
                 leaked, leaked == 1 ? "" : "s");
    // _Exit need not flush stdio buffers, so pending output is written out first. It also skips
    // the remaining exit handlers and static destructors and replaces the exit code with 1.
    std::fflush(nullptr);
    std::_Exit(1);
}

struct LiveMocks {
    LiveMocks() = default;
    // A copy would report the same mocks a second time from its own destructor.
    LiveMocks(const LiveMocks&) = delete;
    LiveMocks& operator=(const LiveMocks&) = delete;
    ~LiveMocks() { report_leaked_mocks(mocks); }
    std::unordered_map<const void*, MockRecord> mocks;
};

// The live mock objects, by address, guarded by mock_mutex(): global because
// a mock is reached from any test and thread, its strictness is set by the
// adaptor around it, and the mocks never destroyed are reported when the
// program ends.
std::unordered_map<const void*, MockRecord>& live_mocks() {
    static LiveMocks live;
    return live.mocks;
}

// Made during static initialisation, so that it ends after the mocks that
// tests make, static ones included.
[[maybe_unused]] const bool live_mocks_made = (live_mocks(), true);

// Needs mock_mutex() held. A record with another strictness stays even without methods, because
// set_strictness may run before the first method attaches.
void forget_if_unused(const void* object) {
    auto found = live_mocks().find(object);
    if (found != live_mocks().end() && found->second.methods.empty() &&
        found->second.strictness == Strictness::naggy)
        live_mocks().erase(found);
}

}  // namespace

MockerBase::~MockerBase() {
    // Has to come before the lock, since it takes the same non-recursive mutex itself.
    verify_and_clear_expectations();
    const std::lock_guard<std::mutex> lock(mock_mutex());
    // A mocker that was never attached is in no record.
    if (object_ == nullptr)
        return;
    auto found = live_mocks().find(object_);
    if (found == live_mocks().end())
        return;
    auto& methods = found->second.methods;
    for (auto it = methods.begin(); it != methods.end(); ++it) {
        if (*it == this) {
            methods.erase(it);
            // attach adds a mocker only once, and erase invalidates the iterator, so the loop must
            // stop here.
            break;
        }
    }
    forget_if_unused(object_);
}

bool MockerBase::verify_and_clear_expectations() {
    std::vector<std::shared_ptr<ExpectationBase>> expectations;
    {
        const std::lock_guard<std::mutex> lock(mock_mutex());
        // Taken out under the lock but reported after it is released, so reporting does not run
        // with the mutex held. The swap also leaves the mocker empty: a second verification finds
        // nothing and succeeds.
        expectations.swap(expectations_);
    }
    bool satisfied = true;
    for (const auto& expectation : expectations) {
        // An over-saturated expectation was reported at its extra call.
        if (expectation->calls() < expectation->cardinality().ConservativeLowerBound())
            report_mock_failure(expectation->unsatisfied_text(), expectation->where());
        // The loop goes on after a failure, so each expectation that falls short gets its own
        // report.
        satisfied = satisfied && expectation->is_satisfied();
    }
    return satisfied;
}

// Takes no lock, so the caller must hold mock_mutex(). Only the first call binds the mocker to an
// object; later ones keep that address whatever they pass.
void MockerBase::attach(const void* object, bool setting) {
    if (object_ == nullptr) {
        object_ = object;
        live_mocks()[object].methods.push_back(this);
    }
    if (setting)
        live_mocks()[object_].expectations_set = true;
}

// Also relies on the caller's lock. An object without a record is naggy.
Strictness MockerBase::strictness() const {
    auto found = live_mocks().find(object_);
    return found == live_mocks().end() ? Strictness::naggy : found->second.strictness;
}

void set_strictness(const void* object, Strictness strictness) {
    const std::lock_guard<std::mutex> lock(mock_mutex());
    live_mocks()[object].strictness = strictness;
    // Setting the default strictness on an object without methods would leave an empty record
    // behind, so it is dropped at once.
    forget_if_unused(object);
}

}  // namespace detail

namespace {

bool verify_and_clear(void* mock, bool defaults_too) {
    std::vector<detail::MockerBase*> methods;
    {
        const std::lock_guard<std::mutex> lock(detail::mock_mutex());
        auto found = detail::live_mocks().find(mock);
        if (found == detail::live_mocks().end())
            return true;
        // The list is copied because verify_and_clear_expectations locks the mutex itself, so the
        // loop over the methods has to run after this lock ends.
        methods = found->second.methods;
        if (defaults_too)
            for (detail::MockerBase* method : methods)
                method->clear_default_actions();
    }
    bool satisfied = true;
    for (detail::MockerBase* method : methods)
        satisfied = method->verify_and_clear_expectations() && satisfied;
    return satisfied;
}

}  // namespace

bool Mock::VerifyAndClearExpectations(void* mock) {
    return verify_and_clear(mock, false);
}

bool Mock::VerifyAndClear(void* mock) {
    return verify_and_clear(mock, true);
}

void Mock::AllowLeak(const void* mock) {
    const std::lock_guard<std::mutex> lock(detail::mock_mutex());
    // Creates the record if there is none yet, so permission can be given before any method is
    // attached.
    detail::live_mocks()[mock].leak_allowed = true;
}

}  // namespace testing
