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
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA: return ZipError::corrupt_entry;
        default: return ZipError::damaged;
    }
}

struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using File = std::unique_ptr<zip_file_t, FileCloser>;

// Reads an open entry to its end, refusing more than `cap` bytes. `hint` (the expected size) only
// sizes the first read; the buffer otherwise grows by doubling.
std::expected<std::string, ZipError> read_all(zip_file_t* file, std::size_t hint, std::size_t cap) {
    std::string out;
    out.reserve(std::min(hint, cap) + 1);
    for (;;) {
        const std::size_t used = out.size();
        const std::size_t room = out.capacity() > used ? out.capacity() - used : std::max(chunk, used);
        const std::size_t want = std::min(room, cap + 1 - used);
        zip_int64_t got = 0;
        // Grown without zero-filling: the read writes the new bytes.
        out.resize_and_overwrite(used + want, [&](char* data, std::size_t) {
            got = zip_fread(file, data + used, want);
            return used + static_cast<std::size_t>(std::max<zip_int64_t>(got, 0));
        });
        if (got < 0) return std::unexpected(error_of_open(zip_error_code_zip(zip_file_get_error(file))));
        if (out.size() > cap) return std::unexpected(ZipError::too_large);
        if (got == 0) return out;
    }
}

std::expected<std::string, ZipError> decode_xz(std::string_view in, std::size_t cap) {
    lzma_stream stream = LZMA_STREAM_INIT;
    // The memory limit bounds the dictionary a hostile stream can ask for.
    if (lzma_stream_decoder(&stream, std::uint64_t{256} << 20, 0) != LZMA_OK) return std::unexpected(ZipError::corrupt_entry);
    struct End { lzma_stream* s; ~End() { lzma_end(s); } } end{&stream};
    stream.next_in = reinterpret_cast<const std::uint8_t*>(in.data());
    stream.avail_in = in.size();
    std::string out;
    for (;;) {
        const std::size_t used = out.size();
        const std::size_t want = std::min(std::max(chunk, used), cap + 1 - used);
        out.resize(used + want);
        stream.next_out = reinterpret_cast<std::uint8_t*>(out.data() + used);
        stream.avail_out = want;
        const lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
        out.resize(used + (want - stream.avail_out));
        if (out.size() > cap) return std::unexpected(ZipError::too_large);
        if (ret == LZMA_STREAM_END) return out;
        if (ret != LZMA_OK) return std::unexpected(ZipError::corrupt_entry);
        if (stream.avail_in == 0 && stream.avail_out != 0) return std::unexpected(ZipError::corrupt_entry);
    }
}

std::expected<std::string, ZipError> decode_zstd(std::string_view in, std::size_t cap) {
    std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), &ZSTD_freeDCtx);
    if (!context) return std::unexpected(ZipError::corrupt_entry);
    // 2^27 is zstd's default window limit; set explicitly so a hostile frame cannot raise it.
    ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, 27);
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    std::string out;
    std::size_t last = 1;
    while (input.pos < input.size || last != 0) {
        const std::size_t used = out.size();
        const std::size_t want = std::min(std::max(chunk, used), cap + 1 - used);
        out.resize(used + want);
        ZSTD_outBuffer output{out.data() + used, want, 0};
        const std::size_t before = input.pos;
        last = ZSTD_decompressStream(context.get(), &output, &input);
        out.resize(used + output.pos);
        if (ZSTD_isError(last)) return std::unexpected(ZipError::corrupt_entry);
        if (out.size() > cap) return std::unexpected(ZipError::too_large);
        // Input used up while the frame still wants more, and no output made: truncated.
        if (input.pos == input.size && last != 0 && output.pos == 0 && before == input.pos)
            return std::unexpected(ZipError::corrupt_entry);
    }
    return out;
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
    return ZipReader(std::move(bytes), std::unique_ptr<zip, ArchiveCloser>(archive));
}

std::expected<std::uint64_t, ZipError> ZipReader::locate(std::string_view name) const {
    const std::string key(name);
    const zip_int64_t index = zip_name_locate(archive_.get(), key.c_str(), 0);
    if (index >= 0) return static_cast<std::uint64_t>(index);
    // libzip's own case-blind lookup walks every entry each time.
    if (!folded_ready_) {
        folded_ready_ = true;
        const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i)
            if (const char* entry = zip_get_name(archive_.get(), static_cast<zip_uint64_t>(i), 0))
                folded_names_.emplace(fold_ascii(entry), static_cast<std::uint64_t>(i));
    }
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

std::expected<std::string, ZipError> ZipReader::read(std::string_view name, std::size_t cap) const {
    const auto index = locate(name);
    if (!index) return std::unexpected(index.error());
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_.get(), *index, 0, &st) != 0) return std::unexpected(ZipError::damaged);
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        return std::unexpected(ZipError::encrypted);
    // The header's size is only a hint, believed no further than deflate's best ratio allows.
    std::size_t hint = 0;
    if ((st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE))
        hint = static_cast<std::size_t>(std::min<zip_uint64_t>({st.size, st.comp_size * 1100 + chunk, cap}));
    const std::int32_t method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : ZIP_CM_STORE;

    const bool raw = method == method_xz || method == method_zstd;
    File file(zip_fopen_index(archive_.get(), *index, raw ? ZIP_FL_COMPRESSED : 0));
    if (!file) return std::unexpected(error_of_open(zip_error_code_zip(zip_get_error(archive_.get()))));
    if (!raw) return read_all(file.get(), hint, cap);

    // Compressed bytes can never exceed the archive itself.
    const auto packed = read_all(file.get(), std::min<std::size_t>(st.comp_size, bytes_.size()), bytes_.size());
    if (!packed) return std::unexpected(packed.error() == ZipError::too_large ? ZipError::damaged : packed.error());
    auto out = method == method_xz ? decode_xz(*packed, cap) : decode_zstd(*packed, cap);
    if (!out) return out;
    if (((st.valid & ZIP_STAT_SIZE) && out->size() != st.size) || ((st.valid & ZIP_STAT_CRC) && crc32(*out) != st.crc))
        return std::unexpected(ZipError::corrupt_entry);
    return out;
}

}  // namespace varduna::platform
