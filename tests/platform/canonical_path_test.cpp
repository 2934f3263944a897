/*
 * Checks how paths are brought to one plain form: Windows verbatim prefixes are stripped as text,
 * and links are resolved on the file system. A path that cannot be resolved comes back exactly as
 * given.
 */
#include "platform/canonical_path.hpp"

#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

namespace varduna::platform {
namespace {

TEST(StripVerbatimPrefix, GivesThePlainWindowsForm) {
    // A doubled prefix is removed twice, and the UNC form gets its two leading backslashes back.
    // "UNC" without the verbatim prefix is an ordinary name and stays.
    const struct {
        std::string path;
        std::string plain;
    } cases[] = {
        {"\\\\?\\C:\\labels\\labels.json", "C:\\labels\\labels.json"},
        {"\\\\?\\\\\\?\\C:\\a", "C:\\a"},
        {"\\\\?\\UNC\\server\\share\\a.docx", "\\\\server\\share\\a.docx"},
        {"C:\\no\\prefix", "C:\\no\\prefix"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"UNC\\not\\verbatim", "UNC\\not\\verbatim"},
        {"/tmp/x", "/tmp/x"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(strip_verbatim_prefix(c.path), c.plain) << c.path;
}

TEST(CanonicalPath, ResolvesLinksAndKeepsUnresolvablePathsUnchanged) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("varduna-canonical-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder / "real dir");
    std::ofstream(folder / "real dir" / "a'b.docx") << "x";
    std::filesystem::create_directory_symlink(folder / "real dir", folder / "link");
    // The expected text is resolved too, since the temporary folder may itself lie behind a link.
    const std::string real = to_text(std::filesystem::canonical(folder / "real dir" / "a'b.docx"));

    EXPECT_EQ(canonical_path(to_text(folder / "link" / "a'b.docx")), real);
    EXPECT_EQ(canonical_path(to_text(folder / "link" / ".." / "link" / "a'b.docx")), real);
    EXPECT_EQ(script_path(to_text(folder / "link" / "a'b.docx")), real);
    EXPECT_EQ(canonical_path("relative/missing.docx"), "relative/missing.docx");
    EXPECT_EQ(canonical_path(""), "");
    // The part before the NUL names an existing link. Resolving a path cut there would return the
    // real folder, so the unchanged text shows that the whole path was considered.
    const std::string cut_short = to_text(folder / "link") + std::string("\0/a'b.docx", 10);
    EXPECT_EQ(canonical_path(cut_short), cut_short);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace varduna::platform
