#include "panic/capture.hpp"

#include <linux/mman.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace qor {
namespace {

// Small prints should not reallocate one by one: the first append reserves a
// page and later growth at least doubles the buffer.
constexpr std::size_t initial_capacity = 4096;

// Large output is what makes capture slow: every regrowth copies everything
// so far, and every fresh 4 KiB page costs a fault when first written (on
// virtual machines often tens of microseconds). So a buffer that outgrows
// `small_limit` moves to storage offered huge pages, one fault per 2 MiB: at
// first `first_large_capacity`, then eightfold (untouched capacity costs only
// address space). The first is large because a regrowth is costly twice: it
// copies everything so far, and the memory it leaves was faulted in for
// nothing (a 64 MiB capture took 559 faults through a 16 MiB first step, 54
// without it).
constexpr std::size_t small_limit = std::size_t{64} << 10;
constexpr std::size_t first_large_capacity = std::size_t{128} << 20;
constexpr std::size_t large_growth = 8;
constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
// The smallest page size Linux uses; the page holding a buffer's first byte is
// at least this large.
constexpr std::uintptr_t small_page = 4096;
// Large sizes are whole huge pages less this much, which covers the
// allocator's header and the terminator: the allocator then maps exactly
// whole huge pages, which the kernel places on a huge-page boundary, so even
// the buffer's first 2 MiB can be a huge page.
constexpr std::size_t allocator_overhead = 64;

std::size_t doubled_capacity(std::size_t capacity, std::size_t needed) {
    return std::max({needed, 2 * capacity, initial_capacity});
}

std::size_t grown_capacity(std::size_t capacity, std::size_t needed) {
    if (needed <= small_limit)
        return std::min(doubled_capacity(capacity, needed), small_limit);
    const std::size_t limit = std::string().max_size();
    std::size_t wanted = needed;
    if (capacity <= small_limit)
        wanted = std::max(needed, first_large_capacity);
    else if (capacity <= limit / large_growth)
        wanted = std::max(needed, large_growth * capacity);
    if (wanted > limit - huge_page)
        return wanted;
    return (wanted + allocator_overhead + huge_page - 1) / huge_page * huge_page -
           allocator_overhead;
}

// Asks for huge pages on the whole 2 MiB blocks of [data, data + size),
// counting the block that starts on the page holding `data`: that page is the
// buffer's own. The allocator has already written its header to that page,
// so the block holds one small page and later faults would keep filling it
// with small pages; it is collapsed into a huge page at once instead. Only
// advice: where the kernel declines (no transparent huge pages, too little
// memory, or a kernel without collapsing), the buffer works the same with
// small pages, so a refusal is not an error.
void advise_huge_pages(char* data, std::size_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first_page = start & ~(small_page - 1);
    const std::uintptr_t first = (first_page + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t last = (start + size) & ~(huge_page - 1);
    if (first >= last)
        return;
    (void)::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    if (first == first_page)
        (void)::madvise(reinterpret_cast<void*>(first), huge_page, MADV_COLLAPSE);
}

}  // namespace

std::size_t CaptureBuffer::append(std::string_view bytes) {
    const std::lock_guard lock(mutex_);
    const std::size_t offset = bytes_.size();
    const std::size_t needed = bytes_.size() + bytes.size();
    if (needed > bytes_.capacity()) {
        const std::size_t capacity = grown_capacity(bytes_.capacity(), needed);
        if (capacity <= small_limit) {
            bytes_.reserve(capacity);
        } else {
            // The new storage is advised before the old bytes are copied in,
            // so even those land on huge pages.
            std::string grown;
            try {
                grown.reserve(capacity);
            } catch (const std::bad_alloc&) {
                // A system that will not promise that much address space
                // (strict overcommit) still gets the buffer grown by doubling.
                grown.reserve(doubled_capacity(bytes_.capacity(), needed));
            }
            advise_huge_pages(grown.data(), grown.capacity());
            grown.append(bytes_);
            bytes_ = std::move(grown);
        }
    }
    bytes_.append(bytes);
    return offset;
}

std::string CaptureBuffer::contents() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
}

std::string CaptureBuffer::take_contents() {
    const std::lock_guard lock(mutex_);
    return std::exchange(bytes_, {});
}

CaptureBuffer::LockedView CaptureBuffer::try_view() const {
    std::unique_lock lock(mutex_, std::try_to_lock);
    const std::string_view bytes = lock.owns_lock() ? std::string_view(bytes_) : std::string_view();
    return LockedView(std::move(lock), bytes);
}

}  // namespace qor
