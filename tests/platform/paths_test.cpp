/*
 * Checks how paths are taken apart, joined and given a new extension as pure text, under Windows
 * or POSIX rules chosen by an argument. Both sets of rules can therefore be tested on either
 * system, and none of the paths has to exist. One table drives the five functions that split a
 * path, so their answers for the same path must fit together; join() and replace_extension() have
 * tables of their own.
 */
#include "platform/paths.hpp"

#include <gtest/gtest.h>

namespace varduna::platform {
namespace {

constexpr auto win = PathRules::windows;
constexpr auto posix = PathRules::posix;

struct PathCase {
    PathRules rules;
    std::string_view path;
    // Empty optional and empty text differ: std::nullopt means there is no folder part at all, as
    // for "C:\\" or "", while "" means a bare name such as "kargo.xlsx".
    std::optional<std::string_view> folder;
    std::string_view name, stem, extension;
};

// The folder part keeps the path's own spelling: doubled separators inside it stay, and those just
// before the name are dropped. A root keeps its separator, as in "C:\\" or the share
// "\\\\sunucu\\paylasim\\". A trailing separator does not count, so "C:\\Sevk\\" has the name
// "Sevk". A final ".." has a folder part but no name. The extension starts after the last dot,
// unless that dot is the first character of the name.
const PathCase path_cases[] = {
    // rules, path, folder part, file name, stem, extension
    {win, "C:\\Sevk\\kargo.xlsx", "C:\\Sevk", "kargo.xlsx", "kargo", "xlsx"},
    {win, "C:/Sevk/kargo.XLSX", "C:/Sevk", "kargo.XLSX", "kargo", "XLSX"},
    {win, "C:\\Sevk/alt\\kargo.xlsx", "C:\\Sevk/alt", "kargo.xlsx", "kargo", "xlsx"},
    {win, "C:\\kargo.xlsx", "C:\\", "kargo.xlsx", "kargo", "xlsx"},
    {win, "C:kargo.xlsx", "C:", "kargo.xlsx", "kargo", "xlsx"},
    {win, "C:\\", std::nullopt, "", "", ""},
    {win, "C:", std::nullopt, "", "", ""},
    {win, "\\", std::nullopt, "", "", ""},
    {win, "", std::nullopt, "", "", ""},
    {win, "kargo.xlsx", "", "kargo.xlsx", "kargo", "xlsx"},
    {win, "C:\\Sevk\\", "C:\\", "Sevk", "Sevk", ""},
    {win, "C:\\Sevk\\\\alt\\\\kargo.xlsx", "C:\\Sevk\\\\alt", "kargo.xlsx", "kargo", "xlsx"},
    {win, "C:\\Sevk\\.\\kargo.xlsx", "C:\\Sevk", "kargo.xlsx", "kargo", "xlsx"},
    {win, "C:\\Sevk\\..", "C:\\Sevk", "", "", ""},
    {win, ".\\kargo.xlsx", ".", "kargo.xlsx", "kargo", "xlsx"},
    {win, "\\\\sunucu\\paylasim\\kargo.xlsx", "\\\\sunucu\\paylasim\\", "kargo.xlsx", "kargo", "xlsx"},
    {win, "\\\\sunucu\\paylasim", std::nullopt, "", "", ""},
    {win, "\\\\?\\C:\\Etiket\\a.docx", "\\\\?\\C:\\Etiket", "a.docx", "a", "docx"},
    {win, "\\\\?\\UNC\\sunucu\\pay\\a.docx", "\\\\?\\UNC\\sunucu\\pay\\", "a.docx", "a", "docx"},
    {win, "G:\\Drive'ım\\Varduna\\ÜRETİM\\geçmiş\\uretim_20250314.xlsx", "G:\\Drive'ım\\Varduna\\ÜRETİM\\geçmiş",
     "uretim_20250314.xlsx", "uretim_20250314", "xlsx"},
    {win, "a.tar.gz", "", "a.tar.gz", "a.tar", "gz"},
    {win, ".profile", "", ".profile", ".profile", ""},
    {win, "C:\\x\\a.", "C:\\x", "a.", "a", ""},
    {win, "C:\\x\\noext", "C:\\x", "noext", "noext", ""},
    {posix, "/home/u/kargo.xlsx", "/home/u", "kargo.xlsx", "kargo", "xlsx"},
    {posix, "/kargo.xlsx", "/", "kargo.xlsx", "kargo", "xlsx"},
    {posix, "/", std::nullopt, "", "", ""},
    {posix, "", std::nullopt, "", "", ""},
    {posix, "kargo.xlsx", "", "kargo.xlsx", "kargo", "xlsx"},
    {posix, "a//b/", "a", "b", "b", ""},
    {posix, "./a", ".", "a", "a", ""},
    {posix, "dir\\kargo.xlsx", "", "dir\\kargo.xlsx", "dir\\kargo", "xlsx"},  // "\" is a name character here
    {posix, "C:\\Sevk\\kargo.xlsx", "", "C:\\Sevk\\kargo.xlsx", "C:\\Sevk\\kargo", "xlsx"},
    {posix, "/tmp/x/..", "/tmp/x", "", "", ""},
};

TEST(Paths, FolderPartFileNameStemAndExtension) {
    for (const PathCase& c : path_cases) {
        const std::string label = std::string(c.rules == win ? "windows " : "posix ") + std::string(c.path);
        EXPECT_EQ(folder_part(c.path, c.rules), c.folder) << label;
        // parent_folder() gives plain text, so "no folder part" and "bare name" both come out as
        // "" here; only folder_part() keeps them apart.
        EXPECT_EQ(parent_folder(c.path, c.rules), c.folder.value_or("")) << label;
        EXPECT_EQ(file_name(c.path, c.rules), c.name) << label;
        EXPECT_EQ(file_stem(c.path, c.rules), c.stem) << label;
        EXPECT_EQ(extension(c.path, c.rules), c.extension) << label;
    }
}

TEST(Paths, Separators) {
    EXPECT_TRUE(is_separator('\\', win));
    EXPECT_TRUE(is_separator('/', win));
    EXPECT_TRUE(is_separator('/', posix));
    EXPECT_FALSE(is_separator('\\', posix));
    // The colon ends a drive such as "C:" and so bounds the file name in "C:kargo.xlsx", yet it
    // does not count as a separator.
    EXPECT_FALSE(is_separator(':', win));
}

TEST(Paths, Join) {
    struct Case {
        PathRules rules;
        std::string_view folder, name, joined;
    };
    // "C:" with nothing after it means the current folder of that drive, so a separator added by
    // the Windows rules would turn the path into one from the root. Under POSIX rules "C:" is an
    // ordinary name and gets its "/". A separator already at the end is kept as it is and not
    // doubled.
    const Case cases[] = {
        {win, "C:\\Sevk", "uretim_20250314.xlsx", "C:\\Sevk\\uretim_20250314.xlsx"},
        {win, "C:\\Sevk\\", "a.xlsx", "C:\\Sevk\\a.xlsx"},
        {win, "C:/Sevk/", "a.xlsx", "C:/Sevk/a.xlsx"},
        {win, "C:", "Downloads", "C:Downloads"},
        {win, "C:\\", "Downloads", "C:\\Downloads"},
        {win, "", "a.xlsx", "a.xlsx"},
        {win, ".", "a.xlsx", ".\\a.xlsx"},
        {win, "\\\\sunucu\\pay", "a.xlsx", "\\\\sunucu\\pay\\a.xlsx"},
        {posix, "/tmp/x", "a.xlsx", "/tmp/x/a.xlsx"},
        {posix, "/tmp/x/", "a.xlsx", "/tmp/x/a.xlsx"},
        {posix, "", "a.xlsx", "a.xlsx"},
        {posix, "C:", "Downloads", "C:/Downloads"},
        {posix, "/", "a", "/a"},
    };
    for (const Case& c : cases) EXPECT_EQ(join(c.folder, c.name, c.rules), c.joined) << c.folder << " + " << c.name;
}

TEST(Paths, ReplaceExtension) {
    struct Case {
        PathRules rules;
        std::string_view path, extension, result;
    };
    // Only the last extension of the file name is replaced: "a.tar.gz" becomes "a.tar.png", and
    // the dot in the folder "Etiket.v2" is left alone. An empty extension takes the dot away too.
    // A path without a file name, such as a root or one ending in "..", comes back unchanged.
    const Case cases[] = {
        {win, "C:\\Etiket\\TSA01_1_2.docx", "png", "C:\\Etiket\\TSA01_1_2.png"},
        {win, "C:\\Etiket\\etiket", "png", "C:\\Etiket\\etiket.png"},
        {win, "C:\\Etiket.v2\\etiket", "png", "C:\\Etiket.v2\\etiket.png"},
        {win, "C:\\Etiket\\a.tar.gz", "png", "C:\\Etiket\\a.tar.png"},
        {win, "C:\\Etiket\\.profile", "png", "C:\\Etiket\\.profile.png"},
        {win, "C:\\Etiket\\a.docx", "", "C:\\Etiket\\a"},
        {win, "C:\\Etiket\\a.docx\\", "png", "C:\\Etiket\\a.png"},
        {win, "C:\\", "png", "C:\\"},
        {win, "C:\\x\\..", "png", "C:\\x\\.."},
        {win, "", "png", ""},
        {posix, "/tmp/a.docx", "png", "/tmp/a.png"},
        {posix, "a", "png", "a.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(replace_extension(c.path, c.extension, c.rules), c.result) << c.path;
}

}  // namespace
}  // namespace varduna::platform
