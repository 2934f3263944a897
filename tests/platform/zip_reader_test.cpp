/*
 * Checks that ZipReader returns the exact content of sound archives and the right ZipError for the
 * others. Stored, deflate and bzip2 samples are written by libzip, while xz, zstd and malformed
 * archives come from build_zip or from patching bytes at known header offsets. Most tests go
 * through read_entry, which opens the bytes and reads one entry, so an error from either step
 * arrives in the same form. The cap is the caller's limit on unpacked size and is tested
 * separately from the size the headers state.
 */
#include "platform/zip_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <zip.h>

#include "platform/zip_builder.hpp"
#include "support/temp_folder.hpp"

namespace varduna::platform {
namespace {

namespace fs = std::filesystem;
using testing::RawEntry;

// Text that compresses well but is not trivial.
std::string sample_content(std::size_t size) {
    std::string out;
    // The fixed seed gives the same text on every run, so failures can be repeated.
    std::mt19937 random(7);
    while (out.size() < size) out += "<c r=\"A" + std::to_string(random() % 1000) + "\"><v>" + std::to_string(random() % 97) + "</v></c>";
    // The loop runs past the size by part of a cell, and this cuts it to the exact length. The
    // text may end inside a tag, which is harmless because it is compared as bytes only.
    out.resize(size);
    return out;
}

using test_support::TempFolder;

// An archive written by libzip itself, one entry compressed with `method`.
std::vector<std::uint8_t> libzip_archive(const std::string& name, const std::string& content, std::int32_t method) {
    TempFolder folder;
    const fs::path file = folder.path() / "a.zip";
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    // libzip does not copy the buffer, and the final 0 tells it not to free it. `content` must
    // stay alive until zip_close.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, 0);
    EXPECT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, 0), 0);
    // Only closing compresses the entry and writes the file, so it must come before the file is
    // read back.
    EXPECT_EQ(zip_close(archive), 0);
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Takes the bytes by value because open consumes them; a test can pass the same archive several
// times.
std::expected<std::string, ZipError> read_entry(std::vector<std::uint8_t> bytes, const std::string& name,
                                                std::size_t cap = default_entry_cap) {
    auto zip = ZipReader::open(std::move(bytes));
    if (!zip) return std::unexpected(zip.error());
    return zip->read(name, cap);
}

struct MethodCase {
    const char* label;
    // A function rather than finished bytes, so each test can pack content of its own with every
    // method.
    std::function<std::vector<std::uint8_t>(const std::string&)> archive;
};

const std::vector<MethodCase>& method_cases() {
    // Built once on first use. The order matters: one test picks the xz case by its index, 3.
    static const std::vector<MethodCase> cases = {
        {"stored", [](const std::string& c) { return libzip_archive("x.xml", c, ZIP_CM_STORE); }},
        {"deflate", [](const std::string& c) { return libzip_archive("x.xml", c, ZIP_CM_DEFLATE); }},
        {"bzip2", [](const std::string& c) { return libzip_archive("x.xml", c, ZIP_CM_BZIP2); }},
        {"xz", [](const std::string& c) { return testing::build_zip({testing::xz_entry("x.xml", c)}); }},
        {"zstd", [](const std::string& c) { return testing::build_zip({testing::zstd_entry("x.xml", c)}); }},
    };
    return cases;
}

TEST(ZipReader, ReadsEveryMethodAndRefusesMoreThanTheCap) {
    const std::string content = sample_content(300'000);
    for (const auto& method : method_cases()) {
        SCOPED_TRACE(method.label);
        const auto bytes = method.archive(content);
        EXPECT_EQ(read_entry(bytes, "x.xml"), content);
        // The cap holds while decoding, whatever the headers say.
        EXPECT_EQ(read_entry(bytes, "x.xml", content.size() - 1), std::unexpected(ZipError::too_large));
        // The cap is inclusive: content of exactly that size is read, and one byte less is
        // refused.
        EXPECT_EQ(read_entry(bytes, "x.xml", content.size()), content);
    }
    // Index 3 is xz. Even for empty content its packed stream has bytes, so the reader must decode
    // something and still return an empty string.
    const auto empty = method_cases()[3].archive("");
    EXPECT_EQ(read_entry(empty, "x.xml"), "");
}

TEST(ZipReader, HeadersThatUnderstateTheSizeDoNotLiftTheCap) {
    const std::string content = sample_content(100'000);
    for (auto entry : {testing::xz_entry("x", content), testing::zstd_entry("x", content)}) {
        // Both headers will carry this 10. The cap of 1000 below lies between it and the real
        // 100,000 bytes, so the stated size itself passes the cap check.
        entry.size = 10;  // a lie: the real content is far larger
        const auto bytes = testing::build_zip({entry});
        // Decoding stops past the stated size, whatever the cap: the lie shows as a damaged entry.
        EXPECT_EQ(read_entry(bytes, "x", 1000), std::unexpected(ZipError::corrupt_entry));
        EXPECT_EQ(read_entry(bytes, "x"), std::unexpected(ZipError::corrupt_entry));
    }
}

std::uint32_t get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // The top byte is made unsigned before the shift because a value such as 0x80 moved up by 24
    // does not fit an int. There is no bounds check: at + 3 must lie inside the bytes.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Overwrites four bytes in place, low byte first, so nothing behind them moves and the offsets in
// the archive stay valid.
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An archive of one entry whose two headers (local and central) state another uncompressed size.
std::vector<std::uint8_t> stating_size(std::vector<std::uint8_t> bytes, std::uint32_t size) {
    // The unpacked size sits 22 bytes into a local header, and the only entry's header starts at
    // byte 0.
    put32(bytes, 22, size);
    // Searches from the end because packed data may happen to contain the same four bytes. Going
    // backwards, the directory record is met before any data, and the loop stops there.
    for (std::size_t at = bytes.size() - 4; at-- > 0;)
        if (get32(bytes, at) == 0x02014b50) {
            // In a directory record the same field is at 24, two bytes later, because that record
            // holds two version fields.
            put32(bytes, at + 24, size);
            break;
        }
    return bytes;
}

// The same with a byte in the middle of the entry's data changed, so decoding it would fail.
std::vector<std::uint8_t> with_damaged_data(std::vector<std::uint8_t> bytes) {
    // Data follows the 30 fixed bytes, the name and the extra field, whose lengths are at 26 and
    // 28. For x.xml without an extra field that is 30 + 5 + 0 = 35.
    const std::size_t data = 30 + (bytes[26] | bytes[27] << 8) + (bytes[28] | bytes[29] << 8);
    // Offset 18 holds the packed size, so this hits the middle of the data. XOR with a non-zero
    // value is sure to change the byte.
    bytes[data + get32(bytes, 18) / 2] ^= 0x55;
    return bytes;
}

TEST(ZipReader, EntriesInflateToExactlyTheirStatedSize) {
    const std::string content = sample_content(20'000);
    const auto size = static_cast<std::uint32_t>(content.size());
    for (const auto& method : method_cases()) {
        SCOPED_TRACE(method.label);
        const auto bytes = method.archive(content);
        // One byte too few, one too many and zero are all refused, so the stated size must match
        // exactly in both directions.
        EXPECT_EQ(read_entry(stating_size(bytes, size - 1), "x.xml"), std::unexpected(ZipError::corrupt_entry));
        EXPECT_EQ(read_entry(stating_size(bytes, size + 1), "x.xml"), std::unexpected(ZipError::corrupt_entry));
        EXPECT_EQ(read_entry(stating_size(bytes, 0), "x.xml"), std::unexpected(ZipError::corrupt_entry));
        // An entry that states more than the cap is refused before any of it is decoded.
        EXPECT_EQ(read_entry(with_damaged_data(bytes), "x.xml"), std::unexpected(ZipError::corrupt_entry));
        // The cap is 19,999 and the stated size 20,000. Had decoding come first, the damaged byte
        // would have given corrupt_entry instead.
        EXPECT_EQ(read_entry(with_damaged_data(bytes), "x.xml", size - 1), std::unexpected(ZipError::too_large));
    }
}

TEST(ZipReader, DamagedEntriesAreRefused) {
    const std::string content = sample_content(20'000);
    // Only the stated CRC changes and the data still decodes, so nothing but comparing the
    // checksum can find this.
    auto wrong_crc = [](RawEntry e) { e.crc ^= 1; return e; };
    // build_zip takes the packed size from the shortened data, so the archive itself stays
    // well-formed and only the compressed stream ends early.
    auto cut = [](RawEntry e) { e.packed.resize(e.packed.size() / 2); return e; };
    auto flipped = [](RawEntry e) { e.packed[e.packed.size() / 2] ^= 0x55; return e; };
    struct Case {
        const char* label;
        RawEntry entry;
        ZipError error;
    } cases[] = {
        {"stored, wrong CRC", wrong_crc(testing::stored("x", content)), ZipError::corrupt_entry},
        {"xz, wrong CRC", wrong_crc(testing::xz_entry("x", content)), ZipError::corrupt_entry},
        {"zstd, wrong CRC", wrong_crc(testing::zstd_entry("x", content)), ZipError::corrupt_entry},
        {"xz, cut short", cut(testing::xz_entry("x", content)), ZipError::corrupt_entry},
        {"zstd, cut short", cut(testing::zstd_entry("x", content)), ZipError::corrupt_entry},
        {"xz, flipped bits", flipped(testing::xz_entry("x", content)), ZipError::corrupt_entry},
        {"zstd, flipped bits", flipped(testing::zstd_entry("x", content)), ZipError::corrupt_entry},
        {"PPMd", {"x", 98, "abc", 0, 3}, ZipError::unsupported_method},
        {"encrypted", {"x", 0, "abc", testing::crc_of("abc"), 3, 1}, ZipError::encrypted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(read_entry(testing::build_zip({c.entry}), "x"), std::unexpected(c.error));
    }
}

// Only the end records of an archive whose directory claims `count` entries.
std::vector<std::uint8_t> end_records_claiming(std::uint64_t count) {
    std::vector<std::uint8_t> out;
    // Writes a number low byte first in the given width.
    const auto put = [&](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // The ZIP64 end record. 44 is its length after the first 12 bytes, and the count is written
    // twice, for this disk and in total. Its 8-byte fields are needed because 5,000,000 does not
    // fit the 16 bits of the ordinary record.
    put(0x06064b50, 4), put(44, 8), put(45, 2), put(45, 2), put(0, 4), put(0, 4), put(count, 8), put(count, 8), put(0, 8), put(0, 8);
    // The locator says where the ZIP64 record starts, here at offset 0, and that there is one
    // disk.
    put(0x07064b50, 4), put(0, 4), put(0, 8), put(1, 4);
    // The ordinary end record, with counts, size and offset all ones: that sends a reader to the
    // ZIP64 record for the real values.
    put(0x06054b50, 4), put(0, 2), put(0, 2), put(0xFFFF, 2), put(0xFFFF, 2), put(0xFFFFFFFF, 4), put(0xFFFFFFFF, 4), put(0, 2);
    return out;
}

TEST(ZipReader, RefusesWhatIsNotAnArchive) {
    // 202 bytes: two local entries of 39, two directory records of 51 and an end record of 22.
    // Keeping the first 101 loses the end record altogether; dropping 5 leaves it incomplete.
    const auto good = testing::build_zip({testing::stored("a.xml", "<a/>"), testing::stored("b.xml", "<b/>")});
    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        ZipError error;
    } cases[] = {
        {"empty", {}, ZipError::not_zip},
        {"text", {'h', 'e', 'l', 'l', 'o'}, ZipError::not_zip},
        {"cut before the directory", {good.begin(), good.begin() + static_cast<long>(good.size() / 2)}, ZipError::damaged},
        {"cut inside the end record", {good.begin(), good.end() - 5}, ZipError::damaged},
        // Refused before libzip sets aside room for every entry the directory claims.
        {"a directory of millions of entries", end_records_claiming(5'000'000), ZipError::too_many_entries},
        {"a directory of a few entries that are not there", end_records_claiming(3), ZipError::damaged},
        {"two entries of one name", testing::build_zip({testing::stored("a.xml", "<a/>"), testing::stored("a.xml", "<b/>")}),
         ZipError::damaged},
        // Part names are case-blind: another reader may take either entry.
        {"two entries whose names differ only in letter case",
         testing::build_zip({testing::stored("xl/worksheets/sheet1.xml", "<a/>"), testing::stored("XL/WORKSHEETS/SHEET1.XML", "<b/>")}),
         ZipError::damaged},
        {"the second of such entries far behind the first",
         testing::build_zip({testing::stored("xl/Styles.xml", "<a/>"), testing::stored("b.xml", "<b/>"),
                             testing::stored("c.xml", "<c/>"), testing::stored("xl/styles.XML", "<d/>")}),
         ZipError::damaged},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        // These must already fail in open, before any entry is asked for. The bytes are moved out,
        // which is why the loop takes its cases by non-const reference.
        auto zip = ZipReader::open(std::move(c.bytes));
        ASSERT_FALSE(zip.has_value());
        EXPECT_EQ(zip.error(), c.error);
    }
}

TEST(ZipReader, FindsEntriesExactlyThenIgnoringCase) {
    // Only ASCII letters are folded, as in part names; "ş" and "Ş" stay two names.
    auto zip = ZipReader::open(testing::build_zip({testing::stored("xl/sharedStrings.xml", "one"), testing::stored("xl/ş.xml", "two"),
                                                   testing::stored("xl/Ş.xml", "three")}));
    ASSERT_TRUE(zip.has_value());
    EXPECT_EQ(zip->read("xl/sharedStrings.xml"), "one");
    // No entry has this exact spelling, so the case-blind search finds it.
    EXPECT_EQ(zip->read("XL/SHAREDSTRINGS.XML"), "one");
    // The ASCII letters are folded but ş is not, so this gives "two" and never the entry named
    // with Ş.
    EXPECT_EQ(zip->read("XL/ş.XML"), "two");
    EXPECT_EQ(zip->read("xl/Ş.xml"), "three");
    EXPECT_EQ(zip->read("xl/other.xml"), std::unexpected(ZipError::missing_entry));
    // A folder that appears only as a prefix of names is not an entry.
    EXPECT_FALSE(zip->contains("xl"));
    // Names keep their spelling and the order of the archive: sorted by bytes, Ş would come before
    // ş.
    EXPECT_EQ(zip->names(), (std::vector<std::string>{"xl/sharedStrings.xml", "xl/ş.xml", "xl/Ş.xml"}));
}

}  // namespace
}  // namespace varduna::platform
