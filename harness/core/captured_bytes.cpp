#include "core/captured_bytes.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "core/fd_output.hpp"
#include "core/page_size.hpp"

namespace qor {
namespace {

// Small prints should not reallocate one by one: the first append reserves a
// page and later growth at least doubles the buffer.
constexpr std::size_t initial_capacity = 4096;
// Up to this size the contents stay on the heap, whose memory is reused from
// one test to the next and so is already faulted in.
constexpr std::size_t heap_limit = std::size_t{64} << 10;
// Mappings are whole huge pages: the kernel places such a mapping on a
// huge-page boundary, and with the huge-page advice every 2 MiB of output
// costs one fault instead of 512.
constexpr std::size_t huge_page = std::size_t{2} << 20;
// No mapping grows past this: doubling it would overflow.
constexpr std::size_t largest_capacity = std::numeric_limits<std::size_t>::max() / 4;

std::size_t whole_huge_pages(std::size_t size) {
    return (size + huge_page - 1) / huge_page * huge_page;
}

// Only advice: where the kernel declines (no transparent huge pages, too
// little memory), the mapping works the same with small pages.
void advise_huge_pages(char* data, std::size_t size) {
    (void)::madvise(data, size, MADV_HUGEPAGE);
}

}  // namespace

CapturedBytes::CapturedBytes(std::string text) : heap_(std::move(text)) {}

CapturedBytes::CapturedBytes(const char* text) : heap_(text) {}

CapturedBytes::CapturedBytes(CapturedBytes&& other) noexcept
    : heap_(std::move(other.heap_)),
      mapped_(std::exchange(other.mapped_, nullptr)),
      mapped_size_(std::exchange(other.mapped_size_, 0)),
      mapped_capacity_(std::exchange(other.mapped_capacity_, 0)) {
    other.heap_.clear();
}

CapturedBytes& CapturedBytes::operator=(CapturedBytes&& other) noexcept {
    if (this != &other) {
        release_mapping();
        heap_ = std::move(other.heap_);
        other.heap_.clear();
        mapped_ = std::exchange(other.mapped_, nullptr);
        mapped_size_ = std::exchange(other.mapped_size_, 0);
        mapped_capacity_ = std::exchange(other.mapped_capacity_, 0);
    }
    return *this;
}

CapturedBytes::CapturedBytes(const CapturedBytes& other) {
    if (!append(other.text()))
        throw std::bad_alloc();
}

CapturedBytes& CapturedBytes::operator=(const CapturedBytes& other) {
    if (this != &other)
        *this = CapturedBytes(other);
    return *this;
}

CapturedBytes::~CapturedBytes() {
    release_mapping();
}

std::string_view CapturedBytes::text() const {
    if (mapped_ != nullptr)
        return {mapped_, mapped_size_};
    return heap_;
}

bool CapturedBytes::append(std::string_view bytes) {
    if (mapped_ == nullptr && heap_.size() + bytes.size() <= heap_limit)
        return append_to_heap(bytes);
    if (bytes.size() > largest_capacity - size())
        return false;
    const std::size_t needed = size() + bytes.size();
    if (needed > mapped_capacity_ && !grow_mapping(needed))
        return false;
    std::memcpy(mapped_ + mapped_size_, bytes.data(), bytes.size());
    mapped_size_ += bytes.size();
    return true;
}

bool CapturedBytes::append_to_heap(std::string_view bytes) {
    const std::size_t needed = heap_.size() + bytes.size();
    try {
        if (needed > heap_.capacity())
            heap_.reserve(std::min(std::max({needed, 2 * heap_.capacity(), initial_capacity}),
                                   std::max(needed, heap_limit)));
        heap_.append(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Doubles the mapping; where the system will not give that much (a limit on
// the address space, strict overcommit), takes just the pages `needed` holds,
// so the output is kept as far as memory allows.
bool CapturedBytes::grow_mapping(std::size_t needed) {
    const std::size_t doubled = whole_huge_pages(std::max(needed, 2 * mapped_capacity_));
    if (map_to(doubled))
        return true;
    const std::size_t least = whole_pages(needed);
    return least < doubled && map_to(least);
}

// The first mapping takes over the heap contents (at most 64 KiB, copied
// once); later ones grow the mapping, which the kernel extends in place or
// moves by its page tables, never by copying the bytes.
bool CapturedBytes::map_to(std::size_t capacity) {
    if (mapped_ == nullptr) {
        void* mapping =
            ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return false;
        mapped_ = static_cast<char*>(mapping);
        advise_huge_pages(mapped_, capacity);
        std::memcpy(mapped_, heap_.data(), heap_.size());
        mapped_size_ = heap_.size();
        std::string().swap(heap_);
    } else {
        void* moved = ::mremap(mapped_, mapped_capacity_, capacity, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED)
            return false;
        mapped_ = static_cast<char*>(moved);
    }
    mapped_capacity_ = capacity;
    return true;
}

void CapturedBytes::shrink_to_fit() noexcept {
    if (mapped_ == nullptr)
        return;
    const std::size_t used = whole_pages(mapped_size_);
    if (used >= mapped_capacity_)
        return;
    // Shrinking leaves the mapping where it is; it fails only on a corrupted
    // address, and then the mapping merely stays larger than it needs to be.
    if (::mremap(mapped_, mapped_capacity_, used, 0) == MAP_FAILED) {
        (void)write_all_fd(2, "warning: failed to shrink captured output\n");
        return;
    }
    mapped_capacity_ = used;
}

void CapturedBytes::release_mapping() noexcept {
    if (mapped_ == nullptr)
        return;
    // Unmapping a range this object mapped fails only on a corrupted
    // address; a destructor has no one to report that to but standard error.
    if (::munmap(mapped_, mapped_capacity_) != 0)
        (void)write_all_fd(2, "warning: failed to unmap captured output\n");
    mapped_ = nullptr;
    mapped_size_ = 0;
    mapped_capacity_ = 0;
}

}  // namespace qor
