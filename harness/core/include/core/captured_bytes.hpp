// The bytes a test printed, held without copying as they grow and as they
// move from the capture to the report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qor {

//! A growable byte buffer that moves without copying. Up to 64 KiB the
//! contents live on the heap; past that they move once to a mapping of their
//! own, which doubles in place or is moved by the kernel (its pages, not its
//! bytes), so growing never copies and never asks for much more address
//! space than the contents use.
class CapturedBytes {
  public:
    CapturedBytes() = default;
    //! Takes over `text` as the contents.
    CapturedBytes(std::string text);  // NOLINT(google-explicit-constructor): a value type
    //! A copy of `text` as the contents.
    CapturedBytes(const char* text);  // NOLINT(google-explicit-constructor): a value type
    CapturedBytes(CapturedBytes&& other) noexcept;
    CapturedBytes& operator=(CapturedBytes&& other) noexcept;
    //! A copy of the contents; throws std::bad_alloc when there is no memory
    //! for it. The run itself only ever moves captured bytes.
    CapturedBytes(const CapturedBytes& other);
    CapturedBytes& operator=(const CapturedBytes& other);
    ~CapturedBytes();

    //! Adds `bytes` at the end. Returns false, leaving the contents as they
    //! were, when the system has no memory for them.
    [[nodiscard]] bool append(std::string_view bytes);
    //! Gives back the capacity the contents do not use: a mapping is cut to
    //! the pages the contents fill, in place, without copying them. For bytes
    //! that are kept but no longer grow: a run keeps every test's output
    //! until its report ends.
    void shrink_to_fit() noexcept;
    //! The contents; valid until the next append, move or destruction.
    std::string_view text() const;
    operator std::string_view() const { return text(); }  // NOLINT: reads as text
    std::size_t size() const { return text().size(); }
    bool empty() const { return size() == 0; }

    friend bool operator==(const CapturedBytes& bytes, std::string_view text) {
        return bytes.text() == text;
    }

  private:
    bool append_to_heap(std::string_view bytes);
    //! Makes room for `needed` bytes in the mapping; false when there is no memory.
    bool grow_mapping(std::size_t needed);
    bool map_to(std::size_t capacity);
    void release_mapping() noexcept;

    std::string heap_;
    char* mapped_ = nullptr;
    std::size_t mapped_size_ = 0;
    std::size_t mapped_capacity_ = 0;
};

}  // namespace qor
