/*
 * Decodes a compiled terminfo entry into a TerminalDescription. Both entry points wrap their input
 * in a ByteSource and hand it to read_from, which reads header, names, booleans, numbers and
 * strings. A source only moves forward, so the sections must be read in this order and in full for
 * the next one to start at the right byte. The header's sizes are checked before they size buffers
 * or index the name tables. The first broken rule ends the reading, and the partly filled
 * description is dropped.
 */
#include "terminfo/terminfo_reader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/utf8.hpp"
#include "terminfo/terminfo_names.hpp"

namespace qor {
namespace {

// Both magic numbers are octal: 0432 is 0x011A, which is stored low byte first as 1A 01.
constexpr std::uint16_t legacy_magic = 0432;     // numbers are 16 bits wide
constexpr std::uint16_t extended_magic = 01036;  // numbers are 32 bits wide
constexpr std::size_t read_buffer_size = 8192;
constexpr std::uint32_t absent_number = 65535;
constexpr std::uint16_t absent_string = 65535;
constexpr std::uint16_t empty_string = 65534;

IoError rejection(std::string text) {
    return IoError::custom("InvalidData", std::move(text));
}

//! Where the description's bytes come from, read front to back.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    //! Fills `out` completely; false when the input ends first.
    virtual IoResult<bool> read_exact(std::span<char> out) = 0;
};

class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::string_view bytes) : rest_(bytes) {}

    IoResult<bool> read_exact(std::span<char> out) override {
        // Testing the size first means a short input leaves both `out` and the position untouched.
        if (rest_.size() < out.size())
            return false;
        std::memcpy(out.data(), rest_.data(), out.size());
        rest_.remove_prefix(out.size());
        return true;
    }

  private:
    // The unread tail of the caller's bytes, which are not copied and must outlive this object.
    std::string_view rest_;
};

//! An open file read through a fixed buffer; closes the file when destroyed.
class BufferedFile : public ByteSource {
  public:
    explicit BufferedFile(int fd) : fd_(fd) {}
    ~BufferedFile() override {
        // Closing a descriptor that was only read from cannot lose data.
        ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    IoResult<bool> read_exact(std::span<char> out) override {
        while (!out.empty()) {
            // The unread bytes are those from start_ up to end_; when the two meet, the buffer is
            // used up and must be refilled.
            if (start_ == end_) {
                const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
                if (got < 0) {
                    // A signal interrupted the read before any byte arrived, so it is simply tried
                    // again.
                    if (errno == EINTR)
                        continue;
                    return IoError::last_os_error();
                }
                if (got == 0)
                    return false;
                start_ = 0;
                end_ = static_cast<std::size_t>(got);
            }
            // A request may span refills: with 100 bytes left and 300 wanted, this copies 100,
            // reads again and then copies the other 200.
            const std::size_t count = std::min(out.size(), end_ - start_);
            std::memcpy(out.data(), buffer_.data() + start_, count);
            start_ += count;
            out = out.subspan(count);
        }
        return true;
    }

  private:
    int fd_;
    std::array<char, read_buffer_size> buffer_{};
    std::size_t start_ = 0;
    std::size_t end_ = 0;
};

std::uint16_t u16_at(const char* bytes) {
    // Plain char may be signed, so without the casts a byte such as FF would widen to -1 and
    // overwrite the high byte. The bytes 1A 01 give 0x1A | 0x0100 = 0x011A.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) |
                                      static_cast<unsigned char>(bytes[1]) << 8);
}

std::uint32_t u32_at(const char* bytes) {
    // The low half comes first. The high half is widened before the shift because a 16-bit value
    // would be promoted to a signed int, which a shift by 16 could overflow.
    return static_cast<std::uint32_t>(u16_at(bytes)) | static_cast<std::uint32_t>(u16_at(bytes + 2))
                                                           << 16;
}

//! Reads one section completely; a file that ends inside it is rejected.
IoStatus read_section(ByteSource& source, std::span<char> out, std::string_view section) {
    IoResult<bool> complete = source.read_exact(out);
    // The outer test catches a failed read, the inner one an input that was merely too short.
    if (!complete)
        return complete.error();
    if (!*complete)
        return rejection("file ends inside the " + std::string(section));
    return {};
}

//! A size field of the header: -1 stands for 0, other negative values are invalid.
IoResult<std::size_t> section_size(const char* field, std::string_view section) {
    // The signed view turns FFFF into -1 and limits a valid size to 32767, which also bounds the
    // buffers allocated from it.
    const auto value = static_cast<std::int16_t>(u16_at(field));
    if (value == -1)
        return std::size_t{0};
    if (value < 0)
        return rejection("negative size of the " + std::string(section));
    return static_cast<std::size_t>(value);
}

// The two sizes are in bytes, the counts in entries: a number takes 2 or 4 bytes and a string
// offset 2.
struct Header {
    bool wide_numbers = false;
    std::size_t names_size = 0;
    std::size_t boolean_count = 0;
    std::size_t number_count = 0;
    std::size_t string_count = 0;
    std::size_t string_table_size = 0;
};

IoResult<Header> read_header(ByteSource& source) {
    // Two bytes of magic number and five size fields of two bytes each.
    std::array<char, 12> bytes{};
    QOR_TRY(read_section(source, bytes, "header"));
    const std::uint16_t magic = u16_at(bytes.data());
    if (magic != legacy_magic && magic != extended_magic)
        return rejection("unknown magic number");

    Header header;
    header.wide_numbers = magic == extended_magic;
    // The order of this list is the order of the fields in the file; each pointer says where the
    // decoded size goes.
    const std::pair<std::size_t*, std::string_view> fields[] = {
        {&header.names_size, "names section"},
        {&header.boolean_count, "booleans section"},
        {&header.number_count, "numbers section"},
        {&header.string_count, "string offsets section"},
        {&header.string_table_size, "string table"},
    };
    const char* field = bytes.data() + 2;
    for (const auto& [size, section] : fields) {
        IoResult<std::size_t> value = section_size(field, section);
        if (!value)
            return value.error();
        *size = *value;
        field += 2;
    }

    // read_names looks at the last byte of the section, so there must be at least one.
    if (header.names_size < 1)
        return rejection("empty names section");
    // Each count becomes an index limit into a name table, so it may equal the table's size but
    // not exceed it: 44 booleans use indexes 0 to 43.
    if (header.boolean_count > boolean_capability_count)
        return rejection("too many booleans");
    if (header.number_count > number_capability_count)
        return rejection("too many numbers");
    if (header.string_count > string_capability_count)
        return rejection("too many strings");
    return header;
}

IoStatus read_names(ByteSource& source, std::size_t names_size, TerminalDescription& out) {
    std::string names(names_size, '\0');
    QOR_TRY(read_section(source, names, "names section"));
    if (names.back() != '\0')
        return rejection("names section without terminator");
    names.pop_back();
    if (!is_valid_utf8(names))
        return rejection("names are not valid UTF-8");
    std::size_t start = 0;
    // "a|b" gives "a" and "b", and a text without a bar gives one name. Whatever follows the last
    // bar is added after the loop.
    for (std::size_t bar = names.find('|'); bar != std::string::npos;
         bar = names.find('|', start)) {
        out.names.push_back(names.substr(start, bar - start));
        start = bar + 1;
    }
    out.names.push_back(names.substr(start));
    return {};
}

IoStatus read_booleans(ByteSource& source, const Header& header, TerminalDescription& out) {
    std::string values(header.boolean_count, '\0');
    QOR_TRY(read_section(source, values, "booleans section"));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Any other value leaves the flag out, so 0 and a cancelled capability look the same to
        // callers.
        if (values[i] == 1)
            out.flags.emplace(boolean_capability_names[i]);
    }
    // Numbers start at an even offset from the start of the names.
    if ((header.names_size + header.boolean_count) % 2 != 0) {
        // With 7 bytes of names and 4 booleans the sum is 11, so one byte is skipped. Its value is
        // not checked.
        char padding = 0;
        QOR_TRY(read_section(source, {&padding, 1}, "padding byte"));
    }
    return {};
}

// Only 65535 marks an absent number in both formats. The 32-bit format's own
// markers, -1 (absent) and -2 (cancelled), and any other negative value are
// absent too rather than huge numbers that would make every colour valid.
IoStatus read_numbers(ByteSource& source, const Header& header, TerminalDescription& out) {
    const std::size_t width = header.wide_numbers ? 4 : 2;
    std::string values(header.number_count * width, '\0');
    QOR_TRY(read_section(source, values, "numbers section"));
    for (std::size_t i = 0; i < header.number_count; ++i) {
        const char* bytes = values.data() + i * width;
        const std::uint32_t value = header.wide_numbers ? u32_at(bytes) : u16_at(bytes);
        if (value == absent_number)
            continue;
        // A 32-bit -1 reads as 4294967295 and so passes the test above; the cast makes it negative
        // again.
        if (header.wide_numbers && static_cast<std::int32_t>(value) < 0)
            continue;
        out.numbers.emplace(number_capability_names[i], value);
    }
    return {};
}

IoStatus read_strings(ByteSource& source, const Header& header, TerminalDescription& out) {
    std::string offsets(header.string_count * 2, '\0');
    QOR_TRY(read_section(source, offsets, "string offsets section"));
    std::string table(header.string_table_size, '\0');
    QOR_TRY(read_section(source, table, "string table"));
    for (std::size_t i = 0; i < header.string_count; ++i) {
        // Offsets count from the start of the table, so the whole table is read before any is
        // resolved. In a table holding "ab", NUL, "cd", NUL, offset 3 gives "cd" and offset 1
        // gives "b"; strings may share bytes.
        const std::uint16_t offset = u16_at(offsets.data() + i * 2);
        if (offset == absent_string)
            continue;
        // Both markers must be handled before the range check, which would reject them, as a table
        // has at most 32767 bytes. An empty string is stored and counts as present, unlike an
        // absent one.
        if (offset == empty_string) {
            out.strings.emplace(string_capability_names[i], std::string());
            continue;
        }
        if (offset >= table.size())
            return rejection("string offset beyond the string table");
        const std::size_t end = table.find('\0', offset);
        if (end == std::string::npos)
            return rejection("string without terminator");
        out.strings.emplace(string_capability_names[i], table.substr(offset, end - offset));
    }
    return {};
}

IoResult<TerminalDescription> read_from(ByteSource& source) {
    IoResult<Header> header = read_header(source);
    if (!header)
        return header.error();
    TerminalDescription description;
    QOR_TRY(read_names(source, header.value().names_size, description));
    QOR_TRY(read_booleans(source, *header, description));
    QOR_TRY(read_numbers(source, *header, description));
    QOR_TRY(read_strings(source, *header, description));
    return description;
}

}  // namespace

IoResult<TerminalDescription> read_description(const std::string& path) {
    // Non-blocking, so that a FIFO in the database cannot stall the run; only
    // regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return IoError::last_os_error();
    // From here on the descriptor has an owner, so every return below closes it.
    BufferedFile file(fd);
    struct stat status {};
    // Asking about the open descriptor rather than the path ensures that the file checked is the
    // file read.
    if (::fstat(fd, &status) != 0)
        return IoError::last_os_error();
    if (!S_ISREG(status.st_mode))
        return rejection("not a regular file");
    return read_from(file);
}

IoResult<TerminalDescription> decode_description(std::string_view bytes) {
    // The source lives only for this call, so viewing the caller's bytes is enough. Bytes after
    // the string table are ignored, not rejected.
    MemorySource source(bytes);
    return read_from(source);
}

}  // namespace qor
