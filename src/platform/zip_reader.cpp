#include "platform/zip_reader.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <lzma.h>
#include <zip.h>
#include <zstd.h>

namespace varduna::platform {

namespace {

constexpr std::int32_t method_zstd = 93;
constexpr std::int32_t method_xz = 95;
constexpr std::size_t chunk = std::size_t{64} << 10;

std::uint32_t crc32(std::string_view data) {
    return lzma_crc32(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), 0);
}

ZipError error_of_open(int code) {
    switch (code) {
        case ZIP_ER_COMPNOTSUPP: return ZipError::unsupported_method;
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD: return ZipError::encrypted;
        case ZIP_ER_CRC:
        case ZIP_ER_INCONS:  // the data does not match the entry's headers, such as its size
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA: return ZipError::corrupt_entry;
        default: return ZipError::damaged;
    }
}

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using File = std::unique_ptr<zip_file_t, FileCloser>;

// A buffer that a decoder fills. It holds `hint` bytes at first; a stream that fills them has it
// grow once, to one byte beyond `limit`, and never further: a stream that runs past its limit is
// caught with that byte, so what it costs is bounded by the limit, not by what the stream would
// produce, and no copy of a half-full buffer doubles that cost on the way.
class Output {
public:
    Output(std::size_t hint, std::size_t limit) : limit_(limit) { text_.reserve(std::min(hint, limit) + 1); }

    // Lets `write(buffer, room)` add up to `room` bytes (never zero) and returns how many it added.
    template <typename Write>
    std::size_t fill(Write write) {
        const std::size_t used = text_.size();
        if (text_.capacity() == used) text_.reserve(limit_ + 1);
        const std::size_t room = std::min(text_.capacity(), limit_ + 1) - used;
        std::size_t added = 0;
        // Grown without zero-filling: the decoder writes the new bytes.
        text_.resize_and_overwrite(used + room, [&](char* data, std::size_t) {
            added = write(data + used, room);
            return used + added;
        });
        return added;
    }

    bool over_limit() const { return text_.size() > limit_; }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
    std::size_t limit_;
};

// Reads an open entry to its end, refusing more than `limit` bytes.
std::expected<std::string, ZipError> read_all(zip_file_t* file, std::size_t hint, std::size_t limit) {
    Output out(hint, limit);
    for (;;) {
        zip_int64_t got = 0;
        const std::size_t added = out.fill([&](char* buffer, std::size_t room) {
            got = zip_fread(file, buffer, room);
            return static_cast<std::size_t>(std::max<zip_int64_t>(got, 0));
        });
        if (got < 0) return std::unexpected(error_of_open(zip_error_code_zip(zip_file_get_error(file))));
        if (out.over_limit()) return std::unexpected(ZipError::too_large);
        if (added == 0) return out.take();
    }
}

std::expected<std::string, ZipError> decode_xz(std::string_view in, std::size_t hint, std::size_t limit) {
    lzma_stream stream = LZMA_STREAM_INIT;
    // The memory limit bounds the dictionary a hostile stream can ask for.
    if (lzma_stream_decoder(&stream, std::uint64_t{256} << 20, 0) != LZMA_OK) return std::unexpected(ZipError::corrupt_entry);
    struct End { lzma_stream* s; ~End() { lzma_end(s); } } end{&stream};
    stream.next_in = reinterpret_cast<const std::uint8_t*>(in.data());
    stream.avail_in = in.size();
    Output out(hint, limit);
    for (;;) {
        lzma_ret ret = LZMA_OK;
        out.fill([&](char* buffer, std::size_t room) {
            stream.next_out = reinterpret_cast<std::uint8_t*>(buffer);
            stream.avail_out = room;
            ret = lzma_code(&stream, LZMA_FINISH);
            return room - stream.avail_out;
        });
        if (out.over_limit()) return std::unexpected(ZipError::too_large);
        if (ret == LZMA_STREAM_END) return out.take();
        if (ret != LZMA_OK) return std::unexpected(ZipError::corrupt_entry);
        if (stream.avail_in == 0 && stream.avail_out != 0) return std::unexpected(ZipError::corrupt_entry);
    }
}

std::expected<std::string, ZipError> decode_zstd(std::string_view in, std::size_t hint, std::size_t limit) {
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), &ZSTD_freeDCtx);
    if (!context) return std::unexpected(ZipError::corrupt_entry);
    // 2^27 is zstd's default window limit; set explicitly so a hostile frame cannot raise it.
    ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, 27);
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    Output out(hint, limit);
    std::size_t last = 1;
    while (input.pos < input.size || last != 0) {
        const std::size_t before = input.pos;
        const std::size_t added = out.fill([&](char* buffer, std::size_t room) {
            ZSTD_outBuffer output{buffer, room, 0};
            last = ZSTD_decompressStream(context.get(), &output, &input);
            return ZSTD_isError(last) ? 0 : output.pos;
        });
        if (ZSTD_isError(last)) return std::unexpected(ZipError::corrupt_entry);
        if (out.over_limit()) return std::unexpected(ZipError::too_large);
        // Input used up while the frame still wants more, and no output made: truncated.
        if (input.pos == input.size && last != 0 && added == 0 && before == input.pos)
            return std::unexpected(ZipError::corrupt_entry);
    }
    return out.take();
}

std::uint64_t little_endian(const std::uint8_t* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
    return value;
}

// The entry count that the end records claim, or nullopt when they cannot be found (libzip then
// says what is wrong).
std::optional<std::uint64_t> claimed_entries(const std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t end_record = 22, locator = 20, end_record64 = 56;
    if (bytes.size() < end_record) return std::nullopt;
    // The end record is followed by a comment of at most 65535 bytes.
    const std::size_t lowest = bytes.size() > end_record + 0xFFFF ? bytes.size() - end_record - 0xFFFF : 0;
    for (std::size_t at = bytes.size() - end_record + 1; at-- > lowest;) {
        const std::uint8_t* p = bytes.data() + at;
        if (little_endian(p, 4) != 0x06054b50) continue;
        const std::uint64_t count = little_endian(p + 10, 2);
        if (count != 0xFFFF || at < locator) return count;
        const std::uint8_t* l = p - locator;
        if (little_endian(l, 4) != 0x07064b50) return count;
        const std::uint64_t offset = little_endian(l + 8, 8);
        if (bytes.size() < end_record64 || offset > bytes.size() - end_record64) return std::nullopt;
        const std::uint8_t* z = bytes.data() + offset;
        if (little_endian(z, 4) != 0x06064b50) return std::nullopt;
        return little_endian(z + 32, 8);
    }
    return std::nullopt;
}

std::string fold_ascii(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string_view zip_error_text(ZipError error) {
    switch (error) {
        case ZipError::not_zip: return "not a ZIP archive";
        case ZipError::damaged: return "damaged or truncated ZIP archive";
        case ZipError::missing_entry: return "entry missing from the archive";
        case ZipError::too_large: return "archive entry too large";
        case ZipError::unsupported_method: return "unsupported compression method";
        case ZipError::encrypted: return "encrypted archive entry";
        case ZipError::corrupt_entry: return "corrupt archive entry";
        case ZipError::too_many_entries: return "too many archive entries";
    }
    return "ZIP error";
}

void ZipReader::ArchiveCloser::operator()(zip* archive) const { zip_discard(archive); }

ZipReader::ZipReader(std::vector<std::uint8_t> bytes, std::unique_ptr<zip, ArchiveCloser> archive)
    : bytes_(std::move(bytes)), archive_(std::move(archive)) {}
ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

std::expected<ZipReader, ZipError> ZipReader::open(std::vector<std::uint8_t> bytes) {
    // libzip takes zero bytes for a new, empty archive.
    if (bytes.empty()) return std::unexpected(ZipError::not_zip);
    if (const auto count = claimed_entries(bytes); count && *count > max_entries) return std::unexpected(ZipError::too_many_entries);
    // The vector's heap block stays where it is when the vector is moved into the reader.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        zip_error_fini(&error);
        return std::unexpected(ZipError::damaged);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
        // A local header at the start but no readable central directory: a cut-off archive.
        const bool starts_like_zip = bytes.size() >= 4 && std::memcmp(bytes.data(), "PK\x03\x04", 4) == 0;
        return std::unexpected(code == ZIP_ER_NOZIP && !starts_like_zip ? ZipError::not_zip : ZipError::damaged);
    }
    ZipReader reader(std::move(bytes), std::unique_ptr<zip, ArchiveCloser>(archive));
    // libzip would quietly take the first of two entries of one name, and part names are
    // case-blind, so two names that differ only in case are one name too.
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
            name && !reader.folded_names_.emplace(fold_ascii(name), static_cast<std::uint64_t>(i)).second)
            return std::unexpected(ZipError::damaged);
    return reader;
}

std::expected<std::uint64_t, ZipError> ZipReader::locate(std::string_view name) const {
    const std::string key(name);
    const zip_int64_t index = zip_name_locate(archive_.get(), key.c_str(), 0);
    if (index >= 0) return static_cast<std::uint64_t>(index);
    // libzip's own case-blind lookup walks every entry each time.
    const auto found = folded_names_.find(fold_ascii(key));
    if (found == folded_names_.end()) return std::unexpected(ZipError::missing_entry);
    return found->second;
}

bool ZipReader::contains(std::string_view name) const { return locate(name).has_value(); }

std::vector<std::string> ZipReader::names() const {
    std::vector<std::string> out;
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), 0)) out.emplace_back(name);
    return out;
}

std::expected<zip_stat_t, ZipError> ZipReader::stat(std::string_view name) const {
    const auto index = locate(name);
    if (!index) return std::unexpected(index.error());
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_.get(), *index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::unexpected(ZipError::damaged);
    return st;
}

std::expected<std::uint64_t, ZipError> ZipReader::size(std::string_view name) const {
    const auto st = stat(name);
    if (!st) return std::unexpected(st.error());
    return st->size;
}

std::expected<std::string, ZipError> ZipReader::read(std::string_view name, std::size_t cap) const {
    const auto st = stat(name);
    if (!st) return std::unexpected(st.error());
    if ((st->valid & ZIP_STAT_ENCRYPTION_METHOD) && st->encryption_method != ZIP_EM_NONE)
        return std::unexpected(ZipError::encrypted);
    // An entry must inflate to exactly the size that the directory states, so one that states
    // more than the cap is refused before anything is decoded, and decoding stops one byte past
    // the stated size.
    if (st->size > cap) return std::unexpected(ZipError::too_large);
    const auto size = static_cast<std::size_t>(st->size);
    // The stated size sizes the first buffer only as far as deflate's best ratio makes it believable.
    const std::size_t hint = (st->valid & ZIP_STAT_COMP_SIZE) ? std::min<zip_uint64_t>(size, st->comp_size * 1100 + chunk) : 0;
    const std::int32_t method = (st->valid & ZIP_STAT_COMP_METHOD) ? st->comp_method : ZIP_CM_STORE;

    const bool raw = method == method_xz || method == method_zstd;
    File file(zip_fopen_index(archive_.get(), st->index, raw ? ZIP_FL_COMPRESSED : 0));
    if (!file) return std::unexpected(error_of_open(zip_error_code_zip(zip_get_error(archive_.get()))));
    std::expected<std::string, ZipError> out;
    if (!raw) {
        out = read_all(file.get(), hint, size);
    } else {
        // Compressed bytes can never exceed the archive itself.
        const auto packed = read_all(file.get(), std::min<std::size_t>(st->comp_size, bytes_.size()), bytes_.size());
        if (!packed) return std::unexpected(packed.error() == ZipError::too_large ? ZipError::damaged : packed.error());
        out = method == method_xz ? decode_xz(*packed, hint, size) : decode_zstd(*packed, hint, size);
        if (out && (st->valid & ZIP_STAT_CRC) && crc32(*out) != st->crc) return std::unexpected(ZipError::corrupt_entry);
    }
    // More or fewer bytes than stated: the entry is not what its directory says.
    if (!out) return std::unexpected(out.error() == ZipError::too_large ? ZipError::corrupt_entry : out.error());
    if (out->size() != size) return std::unexpected(ZipError::corrupt_entry);
    return out;
}

}  // namespace varduna::platform
