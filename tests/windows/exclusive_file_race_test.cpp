// Exclusive files on Windows: the primitives on every form of a Windows path, and several
// processes saving into one folder at the same moment (exclusive_file_racer.cpp).
#include "platform/exclusive_file.hpp"
#include "platform/exclusive_file_windows.hpp"

#include <expected>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/windows_support.hpp"
#include "windows/exclusive_file_race.hpp"
#include "windows/stand_in_powershell.hpp"

namespace varduna::platform {
namespace {

namespace fs = std::filesystem;

// Opened in binary so that Windows turns no line ending into another and the text compares byte
// for byte. A file that cannot be opened reads as an empty string, which fails a comparison with
// any text written here.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The span owns nothing: it points into the caller's text, which has to outlive the call it is
// passed to. The literals used below do.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Lists files and folders alike, but not what lies inside those folders. A set, because a
// directory iterator gives no fixed order and the tests compare whole listings.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(to_text(entry.path().filename()));
    return names;
}

// Folders to work in, each in every form its path takes (test::path_forms): one in a temporary
// folder and, when the test step gives one, one on the UNC share.
class WorkFolders {
public:
    // Without a share, roots_ holds the local folder alone, so the tests that loop over roots()
    // still run, once instead of twice.
    WorkFolders() {
        roots_.push_back(local_.path());
        if (const auto share = test::unc_share()) roots_.push_back(on_share_.emplace(to_fs_path(*share)).path());
    }
    const std::vector<fs::path>& roots() const { return roots_; }

private:
    // The two folder objects are members beside the paths so that the folders belong to the same
    // object as roots_, which holds plain copies of their paths. A WorkFolders therefore has to
    // live as long as a test uses its roots.
    test_support::TempFolder local_;
    std::optional<test::ScopedFolder> on_share_;
    std::vector<fs::path> roots_;
};

// Runs every standing entry against both ways of claiming a name, twelve combinations for each
// form of each root. Creating and moving have to agree: ours where the name was free, taken where
// a file or a folder holds it, and what stood there is left untouched.
TEST(WindowsExclusiveFile, ClaimsANameOnlyWhenNothingStandsThere) {
    enum class Standing { nothing, file, folder };
    enum class Operation { create, move };
    const struct {
        std::string name;
        Standing standing;
    } cases[] = {
        {"tevo_20261218_1.xlsx", Standing::nothing},
        {"tevo_20261218_1.xlsx", Standing::file},
        {"tevo_20261218_1.xlsx", Standing::folder},
        {"Çağrı'nın İşi ÖĞÜŞ ıi.xlsx", Standing::nothing},
        {"Çağrı'nın İşi ÖĞÜŞ ıi.xlsx", Standing::file},
        {"Çağrı'nın İşi ÖĞÜŞ ıi.xlsx", Standing::folder},
    };
    const WorkFolders work;
    int made = 0;
    for (const fs::path& root : work.roots()) {
        // The forms of the root are asked for just to count them; the form itself is taken further
        // down, from the case's own folder, by the same index. This needs path_forms to give as
        // many forms for a folder as for its parent, and at() throws if it does not.
        for (std::size_t form = 0; form < test::path_forms(to_text(root)).size(); ++form) {
            for (const auto& c : cases) {
                for (const Operation operation : {Operation::create, Operation::move}) {
                    // A folder of its own for each case, named in the form under test.
                    const fs::path folder = root / std::to_string(made++);
                    // The counter behind this name runs on across roots, forms and cases, so no
                    // case meets entries left by an earlier one, and the listings checked below
                    // can be exact.
                    fs::create_directory(folder);
                    const std::string named = test::path_forms(to_text(folder)).at(form);
                    // The set-up and the checks go through the plain path and the calls under test
                    // through the form. If a form led to another place, the plain path would show
                    // the file missing.
                    const fs::path target = folder / to_fs_path(c.name), source = folder / "kaynak.tmp";
                    // The old and the new content differ, so reading the target afterwards tells
                    // whether it was overwritten.
                    if (c.standing == Standing::file) test::write_text(target, "eski");
                    if (c.standing == Standing::folder) fs::create_directory(target);
                    if (operation == Operation::move) test::write_text(source, "yeni");

                    const std::string path = join(named, c.name);
                    const auto claim = operation == Operation::create
                                           ? write_new_file(path, bytes_of("yeni"))
                                           : move_without_replace(join(named, "kaynak.tmp"), path);
                    const std::string label = (operation == Operation::create ? "create " : "move onto ") + path;
                    // A taken name is an ordinary result and not an error, so the call has to give
                    // a value in all of these cases.
                    ASSERT_TRUE(claim.has_value()) << label << ": " << claim.error();
                    if (c.standing == Standing::nothing) {
                        EXPECT_EQ(*claim, Claim::ours) << label;
                        EXPECT_EQ(read_text(target), "yeni") << label;
                        // The name claimed is the only entry left: after a move the source is
                        // gone, and after a create no helper file remains.
                        EXPECT_EQ(names_in(folder), std::set<std::string>{c.name}) << label;
                        continue;
                    }
                    EXPECT_EQ(*claim, Claim::taken) << label;
                    if (c.standing == Standing::file) {
                        EXPECT_EQ(read_text(target), "eski") << label;
                    } else {
                        // The folder has to be still empty as well as still there, since a move
                        // onto a folder could also go wrong by putting the file inside it.
                        EXPECT_TRUE(fs::is_directory(target) && fs::is_empty(target)) << label;
                    }
                    // A refused move has to leave its source whole, so that the caller can still
                    // try it under another name.
                    if (operation == Operation::move) {
                        EXPECT_EQ(read_text(source), "yeni") << label;
                    }
                    // A move leaves two entries, the one that stood there and the unmoved source;
                    // a create leaves the standing one. One more would be a leftover.
                    EXPECT_EQ(names_in(folder).size(), operation == Operation::move ? 2u : 1u) << label;
                }
            }
        }
    }
}

// These failures must come back as errors and not as Claim::taken, which would tell a caller that
// another name might do, when no name in that folder can succeed.
TEST(WindowsExclusiveFile, FailuresOtherThanATakenNameGiveTheSystemsText) {
    const test_support::TempFolder work;
    const std::string folder = to_text(work.path());
    test::write_text(work.path() / "dosya.xlsx", "eski");
    // The four calls run while this array is being filled, before the first check, so the listing
    // at the end covers all of them together.
    const struct {
        std::string label;
        std::expected<Claim, std::string> result;
    } cases[] = {
        {"create in a missing folder", write_new_file(folder + "\\yok\\a.xlsx", bytes_of("yeni"))},
        {"create below a file", write_new_file(folder + "\\dosya.xlsx\\a.xlsx", bytes_of("yeni"))},
        {"move a missing file", move_without_replace(folder + "\\yok.tmp", folder + "\\a.xlsx")},
        {"move into a missing folder", move_without_replace(folder + "\\dosya.xlsx", folder + "\\yok\\a.xlsx")},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.result.has_value()) << c.label;
        // Just the marker with the error number is looked for, because the words before it come
        // from the system and vary with its language.
        EXPECT_NE(c.result.error().find(" (os error "), std::string::npos) << c.label << ": " << c.result.error();
    }
    // The last case moves dosya.xlsx itself, so its name and its old content also show that a
    // failed move keeps the source.
    EXPECT_EQ(names_in(work.path()), std::set<std::string>{"dosya.xlsx"});
    EXPECT_EQ(read_text(work.path() / "dosya.xlsx"), "eski");
}

// Windows answers a claim of a name a folder holds with "access denied" (Wine answers "exists"),
// and a claim in a folder this process may not write into with the same: what stands at the name
// tells them apart, in every form of its path.
TEST(WindowsExclusiveFile, AnAccessDeniedClaimIsTakenOnlyWhereSomethingStands) {
    // The error code is handed to refused_as_taken directly instead of being provoked by a real
    // claim, so the answers of both systems are tested whichever one runs the test.
    enum class Standing { nothing, file, folder };
    const struct {
        Standing standing;
        DWORD error;
        bool taken;
    } cases[] = {
        {Standing::folder, ERROR_ACCESS_DENIED, true},
        {Standing::file, ERROR_ACCESS_DENIED, true},
        {Standing::nothing, ERROR_ACCESS_DENIED, false},
        {Standing::folder, ERROR_ALREADY_EXISTS, true},
        {Standing::file, ERROR_FILE_EXISTS, true},
        {Standing::nothing, ERROR_PATH_NOT_FOUND, false},
    };
    const WorkFolders work;
    for (const fs::path& root : work.roots()) {
        // One file and one folder serve all the forms and cases of a root, as the check below
        // makes no claim and changes nothing; yok.xlsx is left out on purpose to be the free name.
        test::write_text(root / "dosya.xlsx", "eski");
        fs::create_directory(root / to_fs_path("klasör.xlsx"));
        for (const std::string& folder : test::path_forms(to_text(root))) {
            for (const auto& c : cases) {
                const std::string name = c.standing == Standing::folder ? "klasör.xlsx"
                                         : c.standing == Standing::file ? "dosya.xlsx"
                                                                        : "yok.xlsx";
                const std::string path = join(folder, name);
                // Access denied gives true for klasör.xlsx and dosya.xlsx and false for yok.xlsx,
                // so with that code the answer hangs on what stands at the path.
                EXPECT_EQ(refused_as_taken(c.error, widen(path)), c.taken) << path << ", error " << c.error;
            }
        }
    }
}

// A write that fails half-way (here on a page of memory that cannot be read: Windows and Wine
// both refuse the write) leaves no file, neither under the name claimed nor a temporary one.
TEST(WindowsExclusiveFile, AFailedWriteLeavesNoFileBehind) {
    // Protection is set for whole pages, so the buffer is two pages of 4096 bytes: the first can
    // be read, the second cannot.
    const std::size_t page = 4096;
    auto* memory = static_cast<std::uint8_t*>(::VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(memory, nullptr);
    // Takes ownership at once, so that a failed assertion, which returns from the test, still
    // frees the memory. VirtualFree with MEM_RELEASE demands a size of zero and the address
    // VirtualAlloc gave.
    const std::unique_ptr<std::uint8_t, decltype([](std::uint8_t* p) { ::VirtualFree(p, 0, MEM_RELEASE); })> owned(memory);
    std::fill_n(memory, page, std::uint8_t{'x'});
    DWORD old_protection = 0;
    ASSERT_TRUE(::VirtualProtect(memory + page, page, PAGE_NOACCESS, &old_protection));
    // The span covers all 8192 bytes though half of them cannot be read. The test must not touch
    // the second half itself, as that would end the process with an access violation.
    const std::span<const std::uint8_t> half_readable(memory, 2 * page);

    const WorkFolders work;
    for (const fs::path& root : work.roots()) {
        const fs::path folder = root / to_fs_path("yazılamayan");
        fs::create_directory(folder);
        const std::string path = to_text(folder / "tevo_20261218_1.xlsx");
        const auto created = write_new_file(path, half_readable);
        ASSERT_FALSE(created.has_value()) << path;
        EXPECT_NE(created.error().find(" (os error "), std::string::npos) << created.error();
        // The name is claimed before the bytes are written, so an empty folder shows that the
        // claimed file was taken away again after the failure.
        EXPECT_TRUE(fs::is_empty(folder)) << path;

        // The same bytes now go through publish_new_file, in the folder the first call has just
        // left empty. single_path offers one name.
        const auto published = publish_new_file(half_readable, single_path(path));
        ASSERT_FALSE(published.has_value()) << path;
        // The error names the path the caller asked for and not that of a temporary file.
        EXPECT_EQ(published.error().path, path);
        EXPECT_NE(published.error().detail.find(" (os error "), std::string::npos) << published.error().detail;
        EXPECT_TRUE(fs::is_empty(folder)) << path;
    }
}

// Racers started together, each saving its files one after another into one folder under the
// same names: every racer succeeds, each file lands under a name of its own, whole, and nothing
// else stays in the folder. A few rounds in a local folder and on the share.
TEST(WindowsExclusiveFile, ProcessesRacingForOneNameEachGetTheirOwn) {
    // Twelve files a round, and three rounds a folder: three in all without a share, six with one.
    constexpr int racers = 4, files = 3, rounds_per_folder = 3;
    const WorkFolders work;
    for (int round = 0; round < rounds_per_folder * static_cast<int>(work.roots().size()); ++round) {
        // Integer division picks the folder: rounds 0 to 2 give root 0, the local one, and rounds
        // 3 to 5 give root 1, the share.
        const fs::path& root = work.roots().at(static_cast<std::size_t>(round / rounds_per_folder));
        // The spaces, apostrophes and Turkish letter also have to survive the trip through the
        // racer's command line.
        const fs::path folder = root / to_fs_path("Yarış " + std::to_string(round) + " 'ortak'");
        fs::create_directory(folder);
        // The process id and the round keep these names apart from those of another test run or an
        // earlier round, whose signal could otherwise start the racers too soon.
        const std::string tag = std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(round);
        const std::string ready_name = "Local\\varduna-race-ready-" + tag;
        const std::string start_name = "Local\\varduna-race-start-" + tag;
        // Starts at zero and can count up to the number of racers; each racer adds one when it is
        // ready.
        const Handle ready(::CreateSemaphoreW(nullptr, 0, racers, widen(ready_name).c_str()));
        // A manual-reset event, not yet set: a single SetEvent lets all the waiting racers go, and
        // it stays set for one that comes late. An auto-reset event would let just one through.
        const Handle start(::CreateEventW(nullptr, TRUE, FALSE, widen(start_name).c_str()));
        ASSERT_NE(ready.get(), nullptr);
        ASSERT_NE(start.get(), nullptr);

        // Sized before the threads start, so each thread writes an element of its own, without a
        // lock and without the vector moving.
        std::vector<std::expected<ProcessResult, std::string>> runs(racers);
        int waiting = 0;
        {
            // The jthreads join where this block ends, so the results are read after every racer
            // has finished. The start event has to be set inside the block, or the join would wait
            // for racers that are themselves waiting for it.
            std::vector<std::jthread> threads;
            for (int racer = 0; racer < racers; ++racer) {
                // The racer number is copied because the loop goes on changing it; the rest is
                // captured by reference and outlives the threads. Each run needs its own thread,
                // since run_process returns with the child's exit code and output.
                threads.emplace_back([&, racer] {
                    runs[racer] = run_process({.program = "exclusive_file_racer",
                                               .arguments = {to_text(folder), std::to_string(racer),
                                                             std::to_string(files), ready_name, start_name},
                                               .environment = {}});
                });
            }
            while (waiting < racers && ::WaitForSingleObject(ready.get(), 30'000) == WAIT_OBJECT_0) ++waiting;
            ::SetEvent(start.get());
        }
        // Fewer means that a racer did not report within 30 seconds. The event is set even then,
        // so the others finish and the test does not hang.
        EXPECT_EQ(waiting, racers) << "round " << round;

        std::map<std::string, std::pair<int, int>> claimed;  // file name -> racer, file
        for (int racer = 0; racer < racers; ++racer) {
            const auto& run = runs[racer];
            ASSERT_TRUE(run.has_value()) << run.error();
            ASSERT_EQ(run->exit_code, 0) << "racer " << racer << ": " << run->standard_error;
            std::istringstream lines(run->standard_output);
            int file = 0;
            // A racer prints its paths in the order it publishes, so the line's index is the
            // number of the file. It writes in binary, so no carriage return clings to the path.
            for (std::string line; std::getline(lines, line); ++file) {
                ASSERT_EQ(parent_folder(line), to_text(folder)) << line;
                EXPECT_TRUE(claimed.emplace(file_name(line), std::pair{racer, file}).second)
                    << file_name(line) << " claimed twice in round " << round;
            }
            EXPECT_EQ(file, files) << "racer " << racer;
        }
        // The first names of the sequence, each once, and no temporary file left.
        std::set<std::string> expected;
        // With twelve files this is tevo_20261218_1.xlsx to tevo_20261218_12.xlsx. Every racer
        // tries the names from the first one on, so a gap would mean that a free name was passed
        // over.
        for (std::size_t attempt = 0; attempt < racers * files; ++attempt) expected.insert(test::race_name(attempt));
        EXPECT_EQ(names_in(folder), expected) << "round " << round;
        for (const auto& [name, owner] : claimed) {
            const auto bytes = test::racer_bytes(owner.first, owner.second);
            // Compared inside EXPECT_TRUE so that a failure does not print both contents, each
            // near 100 KB: racer 2's file 1 has 98304 + 1994 + 1 = 100299 bytes.
            EXPECT_TRUE(read_text(folder / name) == std::string(bytes.begin(), bytes.end()))
                << name << " is not whole or not racer " << owner.first << "'s file " << owner.second;
        }
    }
}

}  // namespace
}  // namespace varduna::platform
