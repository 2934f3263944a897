#include "rapor/report_folder.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include <fmt/format.h>

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/regex.hpp"
#include "platform/text.hpp"
#include "rapor/period_builder.hpp"
#include "rapor/slip_parser.hpp"
#include "uretim/slip_file.hpp"

namespace varduna::rapor {

namespace {

// The names the slip command gives a day's slips: plain, with a counter 1 to 999, or with the time
// of day "%H%M%S" once the counters are used up.
VARDUNA_REGEX(slip_file_pattern, R"(^uretim_(\d{8})(?:_([1-9][0-9]{0,2})|_([0-9]{2})([0-9]{2})([0-9]{2}))?\.xlsx$)")

bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        char32_t c = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 2 && c < 0x80) || (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
        if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// A run of 1 to `most` ASCII digits at `at`; advances `at`.
std::optional<int> take_number(std::string_view text, std::size_t& at, std::size_t most) {
    std::size_t n = 0;
    int value = 0;
    while (at + n < text.size() && n < most && text[at + n] >= '0' && text[at + n] <= '9') {
        value = value * 10 + (text[at + n] - '0');
        ++n;
    }
    if (n == 0) return std::nullopt;
    at += n;
    return value;
}

bool take_char(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

std::optional<platform::LocalDate> make_date(std::optional<int> year, std::optional<int> month, std::optional<int> day) {
    if (!year || !month || !day || !platform::LocalDate::valid(*year, *month, *day)) return std::nullopt;
    return platform::LocalDate{*year, *month, *day};
}

// Year-first "2026-12-17" or day-first "17.12.2026": three numbers joined by `separator`, nothing else.
std::optional<platform::LocalDate> parse_date_form(std::string_view text, char separator, bool year_first) {
    std::size_t at = 0;
    const auto first = take_number(text, at, year_first ? 4 : 2);
    if (!take_char(text, at, separator)) return std::nullopt;
    const auto month = take_number(text, at, 2);
    if (!take_char(text, at, separator)) return std::nullopt;
    const auto last = take_number(text, at, year_first ? 2 : 4);
    if (at != text.size()) return std::nullopt;
    return year_first ? make_date(first, month, last) : make_date(last, month, first);
}

struct Candidate {
    std::string path;
    platform::LocalDate date;
};

struct Outcome {
    std::optional<std::expected<ProductionFileSummary, std::string>> result;
    std::exception_ptr fault;  // thrown by the reader; rethrown on the caller's thread
    std::string out;
    bool done = false;
};

// How far ahead of the workbook whose lines are being written a workbook may start: the lines held
// belong to at most this many workbooks, however many the folder has, and a slow workbook holds
// the others back only once they are this far ahead of it.
constexpr std::size_t max_workbooks_ahead = 64;

// Reads the candidates on up to eight threads, whose workbooks draw what they hold from one budget
// of `memory` bytes. A workbook that fails (or throws) while others were read beside it may have
// failed only for what they held: it is read again alone, once the workbooks in hand are done and
// before any other starts, and only that reading counts. Each workbook's standard-output lines are
// written, and dropped, as soon as those of every earlier workbook are. Once a workbook has failed,
// later ones are no longer started and their lines not written: a one-by-one run would never have
// reached them.
std::vector<Outcome> read_all(const std::vector<Candidate>& candidates, const WorkbookReader& reader, std::uint64_t memory) {
    const std::size_t count = candidates.size();
    const std::size_t threads = std::min<std::size_t>({count, 8, std::max(1u, std::thread::hardware_concurrency())});
    std::vector<Outcome> outcomes(count);
    platform::SharedBudget budget(memory);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;            // the next candidate to start
    std::size_t written = 0;         // candidates whose lines are written
    std::size_t first_failure = count;
    std::size_t reading = 0;         // workbooks being read now
    std::size_t started = 0;         // readings started so far
    std::set<std::size_t> again;     // to be read again alone, first in listing order first
    bool alone = false;              // one of them is being read
    auto work = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            const auto nothing_to_start = [&] { return next >= count || next > first_failure; };
            changed.wait(lock, [&] {
                if (alone) return false;
                if (!again.empty()) return reading == 0;
                return nothing_to_start() || next < written + max_workbooks_ahead;
            });
            std::size_t i = 0;
            if (!again.empty()) {
                i = again.extract(again.begin()).value();
                alone = true;
            } else if (nothing_to_start()) {
                return;
            } else {
                i = next++;
            }
            const bool none_beside = reading == 0;
            const std::size_t reading_number = ++started;
            ++reading;
            lock.unlock();
            Outcome outcome;
            try {
                outcome.result = reader(candidates[i].path, candidates[i].date, outcome.out, budget);
            } catch (...) {
                outcome.fault = std::current_exception();
            }
            lock.lock();
            --reading;
            const bool was_alone = none_beside && started == reading_number;
            alone = false;
            const bool failed = outcome.fault || !*outcome.result;
            if (failed && !was_alone) {
                again.insert(i);
            } else {
                outcome.done = true;
                outcomes[i] = std::move(outcome);
                if (failed) first_failure = std::min(first_failure, i);
                again.erase(again.upper_bound(first_failure), again.end());
            }
            for (; written < count && written <= first_failure && outcomes[written].done; ++written) {
                std::string& out = outcomes[written].out;
                std::fwrite(out.data(), 1, out.size(), stdout);
                std::fflush(stdout);
                std::string().swap(out);
            }
            changed.notify_all();
        }
    };
    {
        std::vector<std::jthread> pool;
        for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
        work();
    }
    return outcomes;
}

// The entry names of the folder, sorted byte-wise so that the order is the same on every system.
std::expected<std::vector<std::string>, std::string> list_file_names(std::string_view folder,
                                                                     const FolderMessages& messages) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(fs::path(std::u8string(folder.begin(), folder.end())), error);
    if (error) return std::unexpected(fmt::format(fmt::runtime(messages.listing), folder, error.message()));
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        const std::u8string name = it->path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    if (error) return std::unexpected(fmt::format(fmt::runtime(messages.entry), error.message()));
    std::sort(names.begin(), names.end());
    return names;
}

// A day's later slips hold only orders that its earlier slips did not, so the day's figures are
// their sum: one summary per date, counting the workbooks it was read from.
std::vector<ProductionFileSummary> sum_slips_by_day(std::vector<ProductionFileSummary> sorted) {
    std::vector<ProductionFileSummary> days;
    for (auto& summary : sorted) {
        if (!days.empty() && days.back().tarih == summary.tarih) add_summary(days.back(), summary);
        else days.push_back(std::move(summary));
    }
    return days;
}

}  // namespace

std::expected<std::string, std::string> default_history_folder() {
    if (!platform::path_exists(uretim::default_history_folder)) {
        return std::unexpected(
            fmt::format("Geçmiş üretim klasörü bulunamadı.\nBeklenen konum: {}", uretim::default_history_folder));
    }
    return std::string(uretim::default_history_folder);
}

std::expected<std::optional<uretim::ProductMap>, std::string> load_optional_product_info(
    const std::optional<std::string>& path) {
    if (!path) return std::optional<uretim::ProductMap>();
    const std::string trimmed = platform::trim(*path);
    if (trimmed.empty()) return std::optional<uretim::ProductMap>();
    auto products = uretim::read_product_info(trimmed);
    if (!products) {
        return std::unexpected(
            fmt::format("Urun bilgileri dosyasi okunamadi.\nDosya: {}\nDetay: {}", trimmed, products.error()));
    }
    return std::optional<uretim::ProductMap>(std::move(*products));
}

std::optional<platform::LocalDate> date_from_compact_digits(std::string_view digits) {
    // \d also takes the digits of other scripts; a date is eight ASCII digits.
    if (digits.size() != 8) return std::nullopt;
    int value[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 8; ++i) {
        if (digits[i] < '0' || digits[i] > '9') return std::nullopt;
        int& part = value[i < 4 ? 0 : i < 6 ? 1 : 2];
        part = part * 10 + (digits[i] - '0');
    }
    return make_date(value[0], value[1], value[2]);
}

std::optional<platform::LocalDate> slip_file_date(std::string_view name) {
    const auto match = slip_file_pattern().full_match(name);
    if (!match) return std::nullopt;
    if (match->group(3)) {
        const auto two_digits = [&](std::size_t group) {
            const std::string_view digits = *match->group(group);
            return (digits[0] - '0') * 10 + (digits[1] - '0');
        };
        // 60 seconds: a leap second, which the clock may show.
        if (two_digits(3) > 23 || two_digits(4) > 59 || two_digits(5) > 60) return std::nullopt;
    }
    return date_from_compact_digits(*match->group(1));
}

std::expected<platform::LocalDate, std::string> parse_date_argument(std::string_view text) {
    if (auto date = parse_date_form(text, '-', true)) return *date;
    if (auto date = parse_date_form(text, '.', false)) return *date;
    return std::unexpected(fmt::format("Tarih okunamadı: {}", text));
}

std::expected<std::vector<ProductionFileSummary>, std::string> read_workbook_folder(
    std::string_view folder, const std::function<std::optional<platform::LocalDate>(std::string_view)>& date_of,
    const WorkbookReader& reader, const FolderMessages& messages, std::uint64_t memory) {
    const auto names = list_file_names(folder, messages);
    if (!names) return std::unexpected(names.error());

    std::vector<Candidate> candidates;
    for (const auto& name : *names) {
        if (!valid_utf8(name)) continue;
        const auto date = date_of(name);
        if (!date) continue;
        std::string path = platform::join(folder, name);
        if (!platform::is_regular_file(path)) continue;
        candidates.push_back({std::move(path), *date});
    }

    std::vector<ProductionFileSummary> summaries;
    summaries.reserve(candidates.size());
    for (auto& outcome : read_all(candidates, reader, memory)) {
        if (outcome.fault) std::rethrow_exception(outcome.fault);
        if (!*outcome.result) return std::unexpected(std::move(outcome.result->error()));
        summaries.push_back(std::move(**outcome.result));
    }
    if (summaries.empty()) return std::unexpected(fmt::format(fmt::runtime(messages.none_found), folder));
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const ProductionFileSummary& a, const ProductionFileSummary& b) { return a.tarih < b.tarih; });
    return summaries;
}

std::expected<std::vector<ProductionFileSummary>, std::string> read_slip_folder(
    std::string_view folder, const std::optional<uretim::ProductMap>& products, std::uint64_t memory) {
    static constexpr FolderMessages messages{
        "Geçmiş klasörü okunamadı.\nKlasör: {}\nDetay: {}",
        "Geçmiş klasöründe dosya okunamadı.\nDetay: {}",
        "Rapor için geçmiş üretim dosyası bulunamadı.\nBeklenen desen: {}\\uretim_YYYYAAGG.xlsx",
    };
    auto summaries = read_workbook_folder(
        folder, slip_file_date,
        [&products](const std::string& path, platform::LocalDate date, std::string& out, platform::SharedBudget& shared) {
            return parse_slip_workbook(path, date, products, out, &shared);
        },
        messages, memory);
    if (!summaries) return summaries;
    return sum_slips_by_day(std::move(*summaries));
}

std::expected<std::vector<ProductionFileSummary>, std::string> load_slip_folder(
    std::string_view folder, const std::optional<uretim::ProductMap>& products, std::uint64_t memory) {
    if (!platform::path_exists(folder)) {
        return std::unexpected(fmt::format("Geçmiş üretim klasörü bulunamadı.\nBeklenen konum: {}", folder));
    }
    return read_slip_folder(folder, products, memory);
}

}  // namespace varduna::rapor
