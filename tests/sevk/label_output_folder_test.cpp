// The output folder of a label run: emptied in place, a link to it kept, only what emptying really
// frees counted as free space, the workbook's own folders never emptied whatever they are called, one
// run at a time, and every refusal before anything is removed. Cases with mounted file systems need
// the right to mount (root) and are skipped without it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "sevk/label_document_generator.hpp"
#include "shipment_test_support.hpp"
#include "support/folder_lock_holder.hpp"
#include "support/immutable_file.hpp"

namespace varduna::sevk {
namespace {

namespace fs = std::filesystem;
using test::FixtureRow;
using test::TempFolder;

// Header row shared by the fixture sheets. The data rows below give their values in this order, so
// a column added or moved here has to be added or moved in each of them too.
const FixtureRow headings = {std::string("SN"),   std::string("EAN CODE"), std::string("CODE"),
                             std::string("NAME"), std::string("ÜRETİCİ STOK KODU"),
                             std::string("QUANTITY / Miktar"), std::string("PAKET SAYISI")};

// Four documents and 46 records: less than 1 MiB on the disk.
const std::vector<test::FixtureSheet> workbook_sheets = {
    {"S",
     {headings,
      {std::string("1"), std::string("E1"), std::string("C1"), std::string("Sehpa"), std::string("K1"), 2.0, 3.0},
      {std::string("2"), std::string("E2"), std::string("C2"), std::string("Sehpa"), std::string("K2"), 40.0, 1.0}}}};
// What a run on workbook_sheets leaves in the folder. A row gives one document per package, named
// code_package_packages: K1 with 3 packages gives K1_1_3 to K1_3_3, K2 with 1 package gives
// K2_1_1. Quantity does not change the names, only the records: 2 x 3 + 40 x 1 = 46. Tests compare
// the whole set, so a leftover old file or a stray lock file fails them as well.
const std::set<std::string> new_labels = {"K1_1_3.docx", "K1_2_3.docx", "K1_3_3.docx", "K2_1_1.docx", "labels.json"};

// Typed as uintmax_t so that products such as 1024 * mib are worked out in that type and not in
// int.
constexpr std::uintmax_t mib = 1024 * 1024;

// Looks at the top level only and lists a link by its own name without entering it. If the folder
// itself is named through a link, the entries are those of its target.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Every entry under the folder with its size and a hash of its contents, to tell that a run left it
// exactly as it was (and to show short what differs).
std::map<std::string, std::string> contents_of(const fs::path& folder) {
    // Keyed by relative path, so two snapshots compare equal whatever order the directory iterator
    // returned the entries in.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // The lookup creates the key before the type is checked. A subfolder therefore appears
        // with an empty description, and one that is removed or added changes the map even if it
        // holds no files.
        std::string& about = contents[entry.path().lexically_relative(folder).string()];
        if (!entry.is_regular_file()) continue;
        const std::string text = test::read_text(entry);
        // std::hash is only sure to give the same value for the same text within one execution of
        // the program. That is enough here, as both snapshots come from the same test; the values
        // must not be written into expectations.
        about = std::to_string(text.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(text));
    }
    return contents;
}

// Makes the missing parent folders and fills the file with real bytes, unlike the sparse file made
// further down with resize_file. The stream is a temporary, so the file is flushed and closed when
// the statement ends and its size can be relied on at once.
void write(const fs::path& file, std::uintmax_t bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
}

// What tells one folder from a folder made anew in its place: its inode and its access rights.
std::pair<ino_t, mode_t> identity_of(const fs::path& folder) {
    // stat follows links, so a path that is a link gives the identity of the folder it leads to. A
    // failed call gives a pair of zeros.
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 ? std::pair(status.st_ino, status.st_mode) : std::pair<ino_t, mode_t>();
}

// Only the start of the refusal: the figures that follow depend on the run, so tests compare it
// with starts_with.
const std::string refused = "Barkod etiketleri için diskte yeterli boş yer yok; hiçbir dosya yazılmadı.\n";
// Stands in for the free-space query and reports 0 bytes for whatever path it is asked about. A
// run given this query can be accepted only on the strength of what emptying the folder will free.
const auto disk_full = [](std::string_view) { return std::optional<std::uintmax_t>(0); };

// Each case fills the real folder, builds the way `out` names it, takes snapshots, runs, and
// compares. The snapshots have to come after the links and the access rights are in place, or the
// set-up itself would show up as a change.
TEST(LabelOutputFolder, IsEmptiedInPlaceAndALinkToItIsKept) {
    enum class Kind { plain, absolute_link, relative_link, link_to_link };
    const struct {
        std::string label;
        Kind kind;
    } cases[] = {
        {"a plain folder", Kind::plain},
        {"a link by full path", Kind::absolute_link},
        {"a link by relative path", Kind::relative_link},
        {"a link to a link", Kind::link_to_link},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        const std::string workbook = temp / "sevk.xlsx", out = temp / "barkod_cikti";
        test::write_fixture_workbook(workbook, workbook_sheets);
        // The folder that really holds the labels. For the link cases it lies elsewhere in the
        // temporary folder, and `out` is made later as a link to it.
        const fs::path folder = c.kind == Kind::plain ? fs::path(out) : temp.path() / "ortak" / "etiketler";
        // The last run's labels, and links in the folder to what is not the folder's.
        write(folder / "eski" / "K9_1_1.docx", 100);
        write(folder / "K9_1_1.docx", 100);
        write(temp.path() / "baska" / "sakla.docx", 100);
        fs::create_symlink(temp.path() / "baska" / "sakla.docx", folder / "kisayol.docx");
        // A recursive delete that followed this link would empty baska. The checks on baska at the
        // end of the loop would show that.
        fs::create_directory_symlink(temp.path() / "baska", folder / "baska");
        switch (c.kind) {
            case Kind::plain: break;
            case Kind::absolute_link: fs::create_directory_symlink(folder, out); break;
            // A relative link target is resolved from the folder the link lies in, here the
            // temporary folder, and not from the working directory of the test.
            case Kind::relative_link: fs::create_directory_symlink("ortak/etiketler", out); break;
            case Kind::link_to_link:
                fs::create_directory_symlink(folder, temp.path() / "ara");
                fs::create_directory_symlink(temp.path() / "ara", out);
                break;
        }
        // Rights of the office's own choosing, which a folder made anew would not have.
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
        // read_symlink throws on a path that is no link, hence the empty path for the plain case.
        // It reads one step only: for a link to a link it gives ara, not the final folder.
        const auto link_text = c.kind == Kind::plain ? fs::path() : fs::read_symlink(out);
        // Taken last, when the workbook, the links and their targets are all there, so that a name
        // added later can only come from the run.
        const auto beside = names_in(temp.path());
        const auto identity = identity_of(folder);

        const auto result = write_barcode_labels(workbook, out, false);
        ASSERT_TRUE(result.has_value()) << c.label << ": " << result.error();
        // The message counts rows and records, not files: 2 rows and 46 records, although only 4
        // documents are written.
        EXPECT_TRUE(result->starts_with("2 satır işlendi, 46 barkod etiketi")) << *result;
        if (c.kind != Kind::plain) {
            ASSERT_TRUE(fs::is_symlink(out)) << c.label << ": the link was replaced";
            EXPECT_EQ(fs::read_symlink(out), link_text) << c.label;
        }
        // The inode alone would not settle it, since a file system may give a freed inode number
        // to the next folder made. The unusual rights, 0750, tell the two apart even then.
        EXPECT_EQ(identity_of(folder), identity) << c.label << ": the folder was made anew";
        EXPECT_EQ(names_in(folder), new_labels) << c.label;
        EXPECT_EQ(names_in(temp.path()), beside) << c.label << ": something landed beside the folder";
        EXPECT_EQ(names_in(temp.path() / "baska"), std::set<std::string>{"sakla.docx"}) << c.label;
        // The name alone could survive a run that wrote through kisayol.docx and cut the file
        // short, so the size is checked too.
        EXPECT_EQ(fs::file_size(temp.path() / "baska" / "sakla.docx"), 100u) << c.label;
    }
}

TEST(LabelOutputFolder, OnlyWhatEmptyingFreesCountsAsFreeSpace) {
    // The disk is full but for what emptying the folder frees; the run needs less than 1 MiB.
    enum class Old { linked_folder, sparse, two_names_inside, third_name_elsewhere, still_open };
    const struct {
        std::string label;
        Old old;
        // True when the 2 MiB of old labels really come free and cover the need of less than 1
        // MiB; false when the run must be refused with the folder left as it was.
        bool accepted;
    } cases[] = {
        {"the old labels of a linked folder", Old::linked_folder, true},
        {"a sparse file of 1 GiB, which takes next to no blocks", Old::sparse, false},
        {"a file with both its names inside", Old::two_names_inside, true},
        {"a file with two names inside and one elsewhere", Old::third_name_elsewhere, false},
        {"old labels that another program still has open", Old::still_open, false},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        const std::string workbook = temp / "sevk.xlsx", out = temp / "barkod_cikti";
        test::write_fixture_workbook(workbook, workbook_sheets);
        const fs::path folder = c.old == Old::linked_folder ? temp.path() / "hedef" : fs::path(out);
        fs::create_directories(folder);
        // Declared outside the switch so that the file stays open during the run. Inside a case
        // block it would be closed before the run began.
        std::ifstream held;
        switch (c.old) {
            case Old::linked_folder:
                write(folder / "K9_1_1.docx", 2 * mib);
                fs::create_directory_symlink(folder, out);
                break;
            case Old::sparse:
                { std::ofstream(folder / "K9_1_1.docx"); }
                // Extends the file without writing, so its size is 1 GiB while it takes hardly any
                // blocks. A count by file size would wrongly accept this case; a count by
                // allocated blocks refuses it.
                fs::resize_file(folder / "K9_1_1.docx", 1024 * mib);
                break;
            case Old::two_names_inside:
            case Old::third_name_elsewhere:
                write(folder / "K9_1_1.docx", 2 * mib);
                fs::create_directories(folder / "eski");
                // The file now has a link count of 2 with both names inside the folder. Removing
                // both frees the 2 MiB, so skipping whatever has more than one name would refuse a
                // run that fits.
                fs::create_hard_link(folder / "K9_1_1.docx", folder / "eski" / "K9_1_1.docx");
                // The third name brings the link count to 3 while emptying removes only two. The
                // blocks stay in use through the name outside, so nothing may be counted for this
                // file.
                if (c.old == Old::third_name_elsewhere)
                    fs::create_hard_link(folder / "K9_1_1.docx", temp.path() / "K9_1_1.docx");
                break;
            case Old::still_open:
                write(folder / "K9_1_1.docx", 2 * mib);
                held.open(folder / "K9_1_1.docx");  // removed, it would keep its blocks until closed
                break;
        }
        const auto before = names_in(folder);
        // With 0 bytes reported free, the outcome depends solely on how the run counts the old
        // files.
        const auto result = write_barcode_labels(workbook, out, false, disk_full);
        if (c.accepted) {
            ASSERT_TRUE(result.has_value()) << c.label << ": " << result.error();
            EXPECT_EQ(names_in(folder), new_labels) << c.label;
            continue;
        }
        ASSERT_FALSE(result.has_value()) << c.label;
        EXPECT_TRUE(result.error().starts_with(refused)) << c.label << ": " << result.error();
        // A refusal has to come before the first removal, so the old names must still be there.
        EXPECT_EQ(names_in(folder), before) << c.label;
    }
}

// File systems mounted for one test, taken down at its end (before its temporary folder goes).
class Mounts {
public:
    Mounts() = default;
    // A copy would hold the same mount points and take them down a second time, perhaps detaching
    // something else mounted there since.
    Mounts(const Mounts&) = delete;
    Mounts& operator=(const Mounts&) = delete;
    ~Mounts() {
        // Goes backwards so that a mount made inside an earlier one is taken down first.
        // MNT_DETACH removes the mount from the tree at once even if something still has a file
        // open on it, where a plain unmount would fail as busy.
        for (auto at = points_.rbegin(); at != points_.rend(); ++at) ::umount2(at->c_str(), MNT_DETACH);
    }
    // The system's error text when the mount fails (without the right to mount: EPERM).
    std::optional<std::string> tmpfs(const fs::path& at, std::string_view size) {
        // The mount point has to exist before the call. On failure this empty folder stays and
        // goes with the temporary folder.
        fs::create_directories(at);
        return mount("varduna-test", at, "tmpfs", 0, "size=" + std::string(size));
    }
    std::optional<std::string> bind(const fs::path& from, const fs::path& at) {
        fs::create_directories(at);
        // The kernel takes no file system type or options for a bind mount, hence the null type
        // and the empty string. `from` has to exist already.
        return mount(from.string(), at, nullptr, MS_BIND, "");
    }

private:
    std::optional<std::string> mount(const std::string& from, const fs::path& at, const char* type,
                                     unsigned long flags, const std::string& options) {
        // The leading :: picks the system call over this member function of the same name. errno
        // is read straight after the failure, before another call can change it.
        if (::mount(from.c_str(), at.c_str(), type, flags, options.empty() ? nullptr : options.c_str()) != 0)
            return std::string(std::strerror(errno));
        // Recorded only after success, so the destructor does not detach a path that this object
        // did not mount.
        points_.push_back(at);
        // An empty result means success. That is why the cases below wrap these calls in
        // EXPECT_FALSE.
        return std::nullopt;
    }
    std::vector<fs::path> points_;
};

TEST(LabelOutputFolder, AnotherFileSystemInsideIsLeftAlone) {
    {
        TempFolder probe;
        // Declared after the temporary folder because locals are destroyed in reverse order: the
        // mount goes first, then the folder. The other way round, deleting the folder would reach
        // into whatever is mounted there. The same order is kept in the later tests.
        Mounts mounts;
        if (const auto refusal = mounts.tmpfs(probe.path() / "m", "1m"))
            GTEST_SKIP() << "a tmpfs cannot be mounted here (" << *refusal << "); these cases need root";
    }
    struct Case {
        std::string label;
        // Sets the case up around the output folder `out` in `temp`; returns the folder the labels go to.
        std::function<fs::path(const TempFolder& temp, const fs::path& out, Mounts& mounts)> set_up;
        // Either free_space_for, which the cases use with real mounts, or disk_full, which reports
        // no room at all.
        FreeSpaceQuery free_space;
        bool accepted;
        std::set<std::string> left;  // what the folder holds besides the new labels
        std::set<std::string> kept;  // files below the folder that keep their 100 bytes
    };
    // One file at the top and one in a subfolder, so that emptying has to go down a level.
    const auto old_labels = [](const fs::path& folder) {
        write(folder / "K9_1_1.docx", 100);
        write(folder / "eski" / "K9_1_1.docx", 100);
    };
    const Case cases[] = {
        {"a file system mounted in the folder",
         [&](const TempFolder&, const fs::path& out, Mounts& mounts) {
             old_labels(out);
             EXPECT_FALSE(mounts.tmpfs(out / "arsiv", "1m"));
             // Written after the mount, so it lands on the mounted file system. Written before, it
             // would be hidden beneath the mount and the case would test nothing.
             write(out / "arsiv" / "2023" / "K1_1_1.docx", 100);
             return out;
         },
         free_space_for, true, {"arsiv"}, {"arsiv/2023/K1_1_1.docx"}},
        {"a folder of the same disk bound two levels down",
         [&](const TempFolder& temp, const fs::path& out, Mounts& mounts) {
             old_labels(out);
             write(temp.path() / "arsiv" / "K1_1_1.docx", 100);
             // A bind mount of the same disk has the same device number as its surroundings, so
             // comparing device numbers does not find it. eski has to stay because the mount point
             // lies in it.
             EXPECT_FALSE(mounts.bind(temp.path() / "arsiv", out / "eski" / "arsiv"));
             return out;
         },
         free_space_for, true, {"eski"}, {"eski/arsiv/K1_1_1.docx"}},
        {"an output folder that is a mounted file system itself",
         [&](const TempFolder&, const fs::path& out, Mounts& mounts) {
             // Mounted before the old labels are written, so they lie on the mounted file system.
             // As this is the output folder itself it has to be emptied, and nothing is expected
             // to be left over.
             EXPECT_FALSE(mounts.tmpfs(out, "4m"));
             old_labels(out);
             return out;
         },
         free_space_for, true, {}, {}},
        {"a full disk but for a file system mounted in the folder",
         [&](const TempFolder&, const fs::path& out, Mounts& mounts) {
             old_labels(out);
             EXPECT_FALSE(mounts.tmpfs(out / "arsiv", "4m"));
             // These 2 MiB would cover the run if they counted, but the mounted file system is not
             // emptied. The two small files outside it are all that would come free, which is too
             // little.
             write(out / "arsiv" / "buyuk.docx", 2 * mib);
             write(out / "arsiv" / "K1_1_1.docx", 100);
             return out;
         },
         disk_full, false, {}, {"arsiv/K1_1_1.docx"}},
        {"a link to a full file system of its own, full of old labels",
         [&](const TempFolder& temp, const fs::path& out, Mounts& mounts) {
             const fs::path target = temp.path() / "paylasim";
             EXPECT_FALSE(mounts.tmpfs(target, "4m"));
             struct statvfs disk {};
             ::statvfs(target.c_str(), &disk);
             // f_bavail counts units of f_frsize bytes: 1024 units of 4096 bytes would be 4 MiB.
             // Filling all of it leaves no room, so the run can be accepted only by counting this
             // old file as space it will free.
             write(target / "eski.docx", std::uintmax_t(disk.f_bavail) * disk.f_frsize);
             fs::create_directory_symlink(target, out);
             return target;
         },
         free_space_for, true, {}, {}},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        Mounts mounts;
        const std::string workbook = temp / "sevk.xlsx", out = temp / "barkod_cikti";
        test::write_fixture_workbook(workbook, workbook_sheets);
        // The set-up has to run before the snapshot, since it makes the folder as well as the
        // mounts.
        const fs::path folder = c.set_up(temp, out, mounts);
        const auto before = names_in(folder);

        const auto result = write_barcode_labels(workbook, out, false, c.free_space);
        // Checked before the accepted and refused cases part ways, as these files must survive
        // both. file_size throws for a missing file, so exists has to come first in the condition.
        for (const std::string& file : c.kept)
            EXPECT_TRUE(fs::exists(folder / file) && fs::file_size(folder / file) == 100) << c.label << ": " << file;
        if (!c.accepted) {
            ASSERT_FALSE(result.has_value()) << c.label;
            EXPECT_TRUE(result.error().starts_with(refused)) << c.label << ": " << result.error();
            EXPECT_EQ(names_in(folder), before) << c.label;
            continue;
        }
        ASSERT_TRUE(result.has_value()) << c.label << ": " << result.error();
        // A copy, because the names a case leaves behind are added to it.
        auto expected = new_labels;
        expected.insert(c.left.begin(), c.left.end());
        EXPECT_EQ(names_in(folder), expected) << c.label;
        EXPECT_TRUE(fs::is_directory(out)) << c.label;
    }
}

// Binds a folder at another path for one test and takes the binding down at its end; the reason
// when it cannot (without root).
std::optional<std::string> bind_folder(Mounts& mounts, const fs::path& from, const fs::path& at) {
    return mounts.bind(from, at);
}

TEST(LabelOutputFolder, TheWorkbooksOwnFoldersAreNeverEmptiedWhateverTheyAreCalled) {
    // The workbook lies in ust/veri with a file beside it. Each case names the workbook and the output
    // folder, one of them through a second path at ikinci: a link to ust, or a bind mount of it (of
    // ust/veri, below the output folder, where the case says so).
    enum class Alias { none, link, bind };
    const struct {
        std::string label;
        Alias alias;
        std::string workbook, output;  // relative to the temporary folder
        // Only the last case sets this. There ikinci leads to ust/veri, so ikinci/sevk.xlsx is the
        // workbook inside ust although neither its path nor its resolved path starts with ust: a
        // bind mount is not a link that resolving would undo.
        std::string aliased = "ust";   // the folder ikinci leads to
    } cases[] = {
        {"the output folder a link to the workbook's folder", Alias::link, "ust/veri/sevk.xlsx", "ikinci/veri"},
        {"the workbook named through a link, the output folder its real path", Alias::link, "ikinci/veri/sevk.xlsx",
         "ust/veri"},
        {"the output folder a link to a folder above", Alias::link, "ust/veri/sevk.xlsx", "ikinci"},
        {"the workbook named through a link above, the output folder above", Alias::link, "ikinci/veri/sevk.xlsx",
         "ust"},
        {"the output folder a bind mount of the workbook's folder", Alias::bind, "ust/veri/sevk.xlsx", "ikinci/veri"},
        {"the workbook named through a bind mount, the output folder its real path", Alias::bind,
         "ikinci/veri/sevk.xlsx", "ust/veri"},
        {"the output folder a bind mount of a folder above", Alias::bind, "ust/veri/sevk.xlsx", "ikinci"},
        {"the workbook named through a bind mount above, the output folder above", Alias::bind,
         "ikinci/veri/sevk.xlsx", "ust"},
        {"the workbook named through a bind mount of a folder below the output folder", Alias::bind,
         "ikinci/sevk.xlsx", "ust", "ust/veri"},
    };
    // Keeps the reason a bind failed so that the loop can go on with the link cases. Skipping
    // inside the loop would end the test at the first bind case.
    std::string cannot_bind;
    for (const auto& c : cases) {
        TempFolder temp;
        Mounts mounts;
        const fs::path real = temp.path() / "ust";
        fs::create_directories(real / "veri");
        test::write_fixture_workbook((real / "veri" / "sevk.xlsx").string(), workbook_sheets);
        // A neighbour of the workbook, so that a run which spared the workbook but deleted what
        // lies beside it is caught too.
        write(real / "veri" / "notlar.txt", 100);
        const fs::path aliased = temp.path() / c.aliased;
        if (c.alias == Alias::link) fs::create_directory_symlink(aliased, temp.path() / "ikinci");
        if (c.alias == Alias::bind) {
            if (const auto refusal = bind_folder(mounts, aliased, temp.path() / "ikinci")) {
                cannot_bind = *refusal;
                continue;
            }
        }
        // Read through the real path, so the comparison does not depend on the link or mount under
        // test.
        const auto before = contents_of(real);
        const std::string workbook = temp / c.workbook, out = temp / c.output;

        const auto result = write_barcode_labels(workbook, out, false);
        ASSERT_FALSE(result.has_value()) << c.label << ": " << *result;
        // The message names the workbook as the caller gave it, not its resolved path, so the
        // expected text uses the path with ikinci where the case does.
        EXPECT_EQ(result.error(), "Çıktı klasörü temizlenemedi: Excel dosyası bu klasörün içinde: " + workbook)
            << c.label;
        EXPECT_EQ(contents_of(real), before) << c.label;
    }
    if (!cannot_bind.empty())
        GTEST_SKIP() << "the link cases ran; a folder cannot be bound here (" << cannot_bind
                     << "), so the bind-mount cases need root";
}

TEST(LabelOutputFolder, ASecondRunIntoAFolderInUseIsRefusedUntilTheFirstEnds) {
    TempFolder temp;
    const std::string workbook = temp / "sevk.xlsx", out = temp / "barkod_cikti";
    test::write_fixture_workbook(workbook, workbook_sheets);
    // Creates the folder and fills it. The lock below needs a folder that exists, and the refused
    // run needs labels it could have lost.
    ASSERT_TRUE(write_barcode_labels(workbook, out, false).has_value());
    fs::create_directory_symlink(out, temp.path() / "kisayol");
    const auto first_run = contents_of(out);
    // The first run, by whatever path it named the folder, holds it until it ends; one that dies
    // holds it no longer.
    for (const std::string& held : {out, temp / "kisayol"})
        for (const std::string& wanted : {out, temp / "kisayol"}) {
            const std::string label = held + " held, " + wanted + " wanted";
            test_support::FolderLockHolder first(held);
            // Without this check, a lock that was not obtained would look like a run that failed
            // to refuse.
            ASSERT_TRUE(first.held()) << label;
            // This local hides the file-level `refused` text inside the loop; the expected message
            // is therefore spelled out below.
            const auto refused = write_barcode_labels(workbook, wanted, false);
            ASSERT_FALSE(refused.has_value()) << label;
            // The folder is named by the path this run was given, even if the holder used the
            // other one.
            EXPECT_EQ(refused.error(),
                      "Bu çıktı klasörüne şu anda başka bir barkod etiketi işlemi yazıyor; hiçbir dosya silinmedi.\n"
                      "Klasör: " + wanted + "\nDetay: O işlem bitince yeniden deneyin.")
                << label;
            // first_run was taken once, before the loop, while each pass ends with a fresh run
            // into the folder. From the second pass on, this also requires that the same workbook
            // gives byte-identical files, so a time stamp in the output would fail here.
            EXPECT_EQ(contents_of(out), first_run) << label;
            // Ends the holder with the lock still in its hands. The run that follows must succeed
            // without anyone clearing up after it.
            first.kill();
            const auto next = write_barcode_labels(workbook, wanted, false);
            ASSERT_TRUE(next.has_value()) << label << ": " << next.error();
            EXPECT_EQ(names_in(out), new_labels) << label;
        }
}

TEST(LabelOutputFolder, EveryRefusalKnownBeforeEmptyingLeavesTheLastRunsLabels) {
    TempFolder temp;
    const std::string workbook = temp / "sevk.xlsx", out = temp / "barkod_cikti";
    const std::string other = temp / "diger.xlsx", not_a_workbook = temp / "not.xlsx";
    test::write_fixture_workbook(workbook, workbook_sheets);
    // One row with quantity 10001 and one package asks for 10001 labels, which is more than a
    // single row may have.
    test::write_fixture_workbook(other, {{"S", {headings, {std::string("1"), std::string("E1"), std::string("C1"),
                                                           std::string("Sehpa"), std::string("K1"), 10001.0, 1.0}}}});
    { std::ofstream(not_a_workbook) << "not a workbook"; }
    ASSERT_TRUE(write_barcode_labels(workbook, out, false).has_value());
    const std::string inside = (fs::path(out) / "sevk.xlsx").string();
    // Copied in only after the first run, and before the snapshot, so that the copy belongs to
    // what a refused run must leave alone.
    fs::copy_file(workbook, inside);
    const auto last_run = contents_of(out);
    // An empty optional gives no figure for the free space, so these cases reach the refusal they
    // are meant for and not the one about space.
    const auto unlimited = [](std::string_view) { return std::optional<std::uintmax_t>(); };

    // All cases share one output folder and one snapshot, so a case that changed the folder would
    // make the later ones fail too. In the case with too little space, what the last run's files
    // would free does not cover the estimate, so the refusal still comes.
    const struct {
        std::string label, workbook;
        FreeSpaceQuery free_space;
        bool held;
        std::string refusal;  // the start of the message
    } cases[] = {
        {"a workbook that is not there", temp / "yok.xlsx", unlimited, false, "Excel açılamadı: " + temp / "yok.xlsx"},
        {"a file that is no workbook", not_a_workbook, unlimited, false, "Excel açılamadı: " + not_a_workbook},
        {"a row asking for too many labels", other, unlimited, false, "Bir satır çok fazla barkod etiketi istiyor"},
        {"too little space", workbook, disk_full, false, refused},
        {"a workbook inside the folder", inside, unlimited, false, "Çıktı klasörü temizlenemedi: Excel dosyası"},
        {"a folder another run holds", workbook, unlimited, true, "Bu çıktı klasörüne şu anda başka bir barkod"},
    };
    for (const auto& c : cases) {
        // Made anew for each case and empty unless the case asks for it, so the lock is gone
        // before the next case starts.
        std::optional<test_support::FolderLockHolder> holder;
        if (c.held) {
            ASSERT_TRUE(holder.emplace(out).held()) << c.label;
        }
        const auto result = write_barcode_labels(c.workbook, out, false, c.free_space);
        ASSERT_FALSE(result.has_value()) << c.label;
        EXPECT_TRUE(result.error().starts_with(c.refusal)) << c.label << ": " << result.error();
        EXPECT_EQ(contents_of(out), last_run) << c.label;
    }
}

TEST(LabelOutputFolder, ALinkWithoutItsTargetInPlaceOfTheFolderIsNamedAsOne) {
    // Nothing is made at the target, which may be a share that is not there now.
    TempFolder temp;
    const std::string workbook = temp / "sevk.xlsx", out = temp / "barkod_cikti";
    test::write_fixture_workbook(workbook, workbook_sheets);
    // Making a link does not check its target, so this one leads nowhere from the start.
    fs::create_directory_symlink(temp.path() / "silinen", out);
    const auto dangling = write_barcode_labels(workbook, out, false);
    ASSERT_FALSE(dangling.has_value());
    EXPECT_EQ(dangling.error(), "Çıktı klasörü oluşturulamadı: Klasör bir bağlantı ve gösterdiği hedef yok.\nKlasör: " +
                                    out + "\nHedef: " + (temp.path() / "silinen").string());
    EXPECT_FALSE(fs::exists(temp.path() / "silinen"));
    // is_symlink looks at the link itself, so it is true although the target is missing; exists
    // follows the link and would say false.
    EXPECT_TRUE(fs::is_symlink(out));
}

TEST(LabelOutputFolder, TheFreeSpaceRefusalGivesFiguresInAUnitThatShowsThem) {
    // What is needed rounds up and what is free rounds down, in KB below 1 MB and in MB from there on;
    // the folder is not there yet, so emptying frees nothing.
    const auto many_packages = [] {
        auto sheets = workbook_sheets;
        // Quantity 1 in 500 packages adds 500 documents to the four of the basic workbook, which
        // lifts the need from KB to MB.
        sheets[0].rows.push_back({std::string("3"), std::string("E3"), std::string("C3"), std::string("Sehpa"),
                                  std::string("K3"), 1.0, 500.0});
        return sheets;
    }();
    const struct {
        std::string label;
        std::vector<test::FixtureSheet> sheets;
        // Bytes reported as free. 64 * 1024 + 1023 is one byte short of 65 KB and must show as 64
        // KB; 3 * mib / 2 is 1.5 MB and must show as 1 MB.
        std::uintmax_t free;
        std::string unit, free_shown;
    } cases[] = {
        {"nothing free", workbook_sheets, 0, "KB", "0 KB"},
        {"64 KB and a little more free", workbook_sheets, 64 * 1024 + 1023, "KB", "64 KB"},
        {"a run of some MB, 1.5 MB free", many_packages, 3 * mib / 2, "MB", "1 MB"},
    };
    for (const auto& c : cases) {
        TempFolder temp;
        const std::string workbook = temp / "sevk.xlsx";
        test::write_fixture_workbook(workbook, c.sheets);
        // What the run writes when it may.
        ASSERT_TRUE(write_barcode_labels(workbook, temp / "yazilan", false).has_value()) << c.label;
        std::uintmax_t written = 0;
        // Adds up file sizes in bytes, not blocks. One level is enough, as the run writes its
        // files straight into the folder.
        for (const auto& entry : fs::directory_iterator(temp.path() / "yazilan")) written += entry.file_size();

        const auto result = write_barcode_labels(workbook, temp / "barkod_cikti", false, [&](std::string_view) {
            return std::optional<std::uintmax_t>(c.free);
        });
        ASSERT_FALSE(result.has_value()) << c.label;
        // The matches point into the text of result.error(), so `result` has to live, unchanged,
        // as long as they are read.
        std::smatch figures;
        ASSERT_TRUE(std::regex_search(result.error(), figures,
                                      std::regex("\\nDetay: Gereken yaklaşık (\\d+) ([KM]B), boş (.*)\\.$")))
            << c.label << ": " << result.error();
        // Turns the shown figure back into bytes: a need shown as 300 KB becomes 300 x 1024 =
        // 307200.
        const std::uintmax_t needed = std::stoull(figures[1]), unit = figures[2] == "KB" ? 1024 : mib;
        EXPECT_EQ(figures[2], c.unit) << result.error();
        // Holds because the need is rounded up. Rounded down, the message could ask for less than
        // the run then writes.
        EXPECT_GE(needed * unit, written) << result.error();
        // From 1024 KB on the figure has to change to MB, so a four-digit KB figure fails here.
        EXPECT_LT(needed, 1024u) << result.error();
        EXPECT_EQ(figures[3], c.free_shown) << result.error();
    }
}

TEST(LabelOutputFolder, EmptyingThatStopsNamesTheFileItCouldNotRemove) {
    TempFolder temp;
    const std::string workbook = temp / "sevk.xlsx", out = temp / "barkod_cikti";
    test::write_fixture_workbook(workbook, workbook_sheets);
    write(fs::path(out) / "eski" / "K9_1_1.docx", 100);
    const fs::path blocked = fs::path(out) / "eski" / "K9_1_1.docx";
    // An immutable file cannot be removed even by root, whom ordinary access rights would not
    // stop. Setting the flag needs root and a file system that supports it.
    if (const auto refusal = test_support::set_immutable(blocked, true))
        GTEST_SKIP() << "a file cannot be made immutable here (" << *refusal << "); this case needs root";
    const auto result = write_barcode_labels(workbook, out, false);
    // Cleared right after the run and before the first assertion. A failing ASSERT leaves the test
    // at once, and the temporary folder could not be deleted with the file still immutable.
    test_support::set_immutable(blocked, false);
    ASSERT_FALSE(result.has_value());
    // The message has to name the file inside eski that stopped the emptying, not the output
    // folder or eski itself.
    EXPECT_EQ(result.error(), "Çıktı klasörü temizlenemedi: Operation not permitted\nDosya: " + blocked.string());
    EXPECT_TRUE(fs::exists(blocked));
}

}  // namespace
}  // namespace varduna::sevk
