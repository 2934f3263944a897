#include "sevk/label_document_generator.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <fmt/format.h>
#include <system_error>

#include "platform/canonical_path.hpp"
#include "platform/files.hpp"
#include "platform/folder_emptying.hpp"
#include "platform/folder_identity.hpp"
#include "platform/folder_lock.hpp"
#include "platform/numbers.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"
#include "sevk/label_document.hpp"
#include "sevk/label_record.hpp"
#include "sevk/label_template.hpp"

namespace varduna::sevk {

namespace {

using platform::Cell;
using platform::CellKind;

constexpr std::string_view ean_aliases[] = {"EAN CODE"};
constexpr std::string_view sn_aliases[] = {"SN"};
constexpr std::string_view code_aliases[] = {"CODE"};
constexpr std::string_view name_aliases[] = {"NAME"};
constexpr std::string_view stok_aliases[] = {"ÜRETİCİ STOK KODU", "URETICI STOK KODU"};
constexpr std::string_view quantity_aliases[] = {"QUANTITY / Miktar", "QUANTITY", "MIKTAR", "MİKTAR",
                                                 "ADET"};
constexpr std::string_view paket_aliases[] = {"PAKET SAYISI"};

std::filesystem::path native_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// True when `folder` is the folder that holds the existing file `path`, or a folder above it, whatever
// either is named through: the file's own folders, links resolved, are compared by identity, so a
// second path to one of them (a bind mount, a link, another drive letter or share name) is seen.
bool lies_within(std::string_view path, std::string_view folder) {
    if (platform::holds_nul(path) || platform::holds_nul(folder)) return false;
    std::filesystem::path at = platform::to_fs_path(platform::canonical_path(path));
    for (auto above = at.parent_path(); above != at; above = at.parent_path()) {
        at = std::move(above);
        if (platform::same_folder(platform::to_text(at), folder)) return true;
    }
    return false;
}

std::vector<std::string> lowered_texts(std::span<const std::string> texts) {
    std::vector<std::string> lowered;
    lowered.reserve(texts.size());
    for (const auto& text : texts) lowered.push_back(platform::to_lower(text));
    return lowered;
}

// find_label_column over headings already lower-cased.
std::optional<std::size_t> find_lowered_column(std::span<const std::string> lowered,
                                               std::span<const std::string_view> aliases) {
    for (std::string_view alias : aliases) {
        const std::string wanted = platform::to_lower(alias);
        for (std::size_t i = 0; i < lowered.size(); ++i)
            if (platform::trim_view(lowered[i]) == wanted) return i;
        for (std::size_t i = 0; i < lowered.size(); ++i)
            if (lowered[i].find(wanted) != std::string::npos) return i;
    }
    return std::nullopt;
}

// The headings are lower-cased once for all seven columns: a sheet passed over costs one pass over them.
LabelColumns resolve_columns(const std::vector<std::string>& headers) {
    const auto lowered = lowered_texts(headers);
    LabelColumns columns;
    columns.ean = find_lowered_column(lowered, ean_aliases);
    columns.sn = find_lowered_column(lowered, sn_aliases);
    columns.code = find_lowered_column(lowered, code_aliases);
    columns.name = find_lowered_column(lowered, name_aliases);
    columns.stok = find_lowered_column(lowered, stok_aliases);
    columns.quantity = find_lowered_column(lowered, quantity_aliases);
    columns.paket = find_lowered_column(lowered, paket_aliases);
    // Sheets that lost the heading still carry the package count under a lone "P" in a wide layout.
    // Only a text of one character upper-cases to "P", and no character takes more than four bytes.
    if (!columns.paket && headers.size() >= 17) {
        for (std::size_t i = 0; i < headers.size(); ++i)
            if (const auto heading = platform::trim_view(headers[i]);
                heading.size() <= 4 && platform::to_upper(heading) == "P") {
                columns.paket = i;
                break;
            }
    }
    return columns;
}

std::string column_text(const std::optional<std::size_t>& column) {
    return column ? fmt::format("Some({})", *column) : std::string("None");
}

// Headings in list notation: ["EAN CODE", "SN", ...], at most the first 20, each cut as messages quote texts.
std::string heading_list(const std::vector<std::string>& headers) {
    std::string out = "[";
    const std::size_t count = std::min<std::size_t>(headers.size(), 20);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ", ";
        out += '"';
        for (char c : platform::message_excerpt(headers[i])) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\t': out += "\\t"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                default: out += c;
            }
        }
        out += '"';
    }
    return out + "]";
}

const Cell* cell_at(const platform::Row& row, const std::optional<std::size_t>& column) {
    return column && *column < row.size() ? &row[*column] : nullptr;
}

// The name of a label file: the stock code can never carry the file out of the output folder.
std::string label_file_name(std::string_view stok, std::uint64_t package, std::uint32_t count) {
    std::string safe(stok);
    std::replace_if(safe.begin(), safe.end(), [](char c) { return c == '\\' || c == '/' || c == ':'; }, '_');
    return fmt::format("{}_{}_{}.docx", safe, package, count);
}

// "{package} / {count}", the package text of a label.
std::string package_text(std::uint64_t package, std::uint32_t packages) {
    return fmt::format("{} / {}", package, packages);
}

// A usable row: one label document per package, each label printed `copies` times. The documents
// and records are only made while they are written.
struct RowLabels {
    LabelRecord record;  // without the package text, which each package has its own
    std::uint32_t copies = 1;
    std::uint32_t packages = 1;
};

// What a run will write, worked out before anything is written. Rows are counted, not multiplied
// out, so a run that is refused costs the same however many labels it asks for.
struct Run {
    std::string_view workbook;
    bool test = false;
    std::vector<RowLabels> rows;  // in writing order
    std::uint64_t labels_made = 0;
    std::uint64_t bytes_needed = 0;
    std::uint32_t processed = 0;
    std::uint32_t skipped = 0;
    std::string skipped_sheets;  // the lines of the first `max_named_skipped_sheets` sheets passed over
    std::uint64_t skipped_sheet_count = 0;
};

// One record in the pretty layout of the list: the object indented by two spaces.
std::expected<std::string, std::string> pretty_record(
    const LabelRecord& record,
    nlohmann::json::error_handler_t bad_text = nlohmann::json::error_handler_t::strict) {
    std::string text;
    try {
        text = nlohmann::ordered_json(record).dump(2, ' ', false, bad_text);
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
    std::string indented = "  ";
    for (char c : text) {
        indented += c;
        if (c == '\n') indented += "  ";  // strings carry line feeds escaped, so these are layout
    }
    return indented;
}

// The skipped-sheet block of the reply names this many sheets, then says how many more there were.
constexpr std::uint64_t max_named_skipped_sheets = 50;

// Files take whole blocks of the file system; 4 KiB is the usual block.
std::uint64_t on_disk(std::uint64_t bytes) { return (bytes + 4095) / 4096 * 4096; }

// What labels.json takes once, whatever its records: its brackets and its last block.
const std::uint64_t labels_json_ends = on_disk(3);

constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;

// The most a run may write, documents and labels.json together: 2 GiB. A real shipment writes a few
// hundred MiB at most; a small workbook asking for more (a long name printed thousands of times,
// large documents for thousands of packages) would fill the disk for nothing.
constexpr std::uint64_t max_run_bytes = std::uint64_t{2} << 30;

// What one row adds to the disk: its documents, each at most the template package with the row's
// widest main document (of `widest_document` bytes) added uncompressed, and its records in labels.json.
std::uint64_t row_bytes(const LabelRecord& widest, std::uint64_t widest_document, std::uint32_t packages,
                        std::uint64_t labels) {
    constexpr std::uint64_t archive_slack = 512;  // what deflate may add to a text it cannot shrink
    const std::uint64_t document_bytes = on_disk(label_template_package().size() + widest_document + archive_slack);
    const std::uint64_t record_bytes =
        pretty_record(widest, nlohmann::json::error_handler_t::replace).value_or(std::string()).size() + 2;
    return packages * document_bytes + labels * record_bytes;
}

// The message refusing the whole run for one row: `headline`, the workbook, sheet and row (counted
// from 1), and `detail`.
std::string row_refusal(const Run& run, std::string_view sheet_name, std::uint64_t row_number,
                        std::string_view headline, std::string_view detail) {
    return fmt::format("{}; hiçbir dosya yazılmadı.\nDosya: {}\nSayfa: {}\nSatır: {}\nDetay: {}", headline, run.workbook,
                       platform::message_excerpt(sheet_name), row_number, detail);
}

// The rows of one sheet: the labels they ask for and the bytes these take. A row asking for more
// labels than a row may have, a label document past its limit, or a row that takes the run past
// `max_run_bytes` refuses the whole run, and planning stops there.
std::expected<void, std::string> label_sheet(Run& run, std::string_view sheet_name, const platform::Range& range) {
    const auto headers = row_display_texts(range.rows.front());
    const LabelColumns columns = resolve_columns(headers);
    if (!columns.ean || !columns.sn || !columns.code || !columns.name || !columns.stok || !columns.paket) {
        if (run.skipped_sheet_count++ >= max_named_skipped_sheets) return {};
        run.skipped_sheets += fmt::format(
            "Sayfa '{}' atlandı — eksik sütunlar: EAN={} SN={} CODE={} NAME={} STOK={} PAKET={}. "
            "Başlıklar: {}\n",
            platform::message_excerpt(sheet_name), column_text(columns.ean), column_text(columns.sn), column_text(columns.code),
            column_text(columns.name), column_text(columns.stok), column_text(columns.paket),
            heading_list(headers));
        return {};
    }
    for (std::size_t r = 1; r < range.rows.size(); ++r) {
        const auto& row = range.rows[r];
        const auto refuse = [&](std::string_view headline, std::string_view detail) {
            return std::unexpected(row_refusal(run, sheet_name, std::uint64_t{range.first_row} + r + 1, headline, detail));
        };
        const auto text = [&](const std::optional<std::size_t>& column) {
            return platform::trim(label_cell_text(cell_at(row, column)));
        };
        const std::string ean = text(columns.ean), sn = text(columns.sn), code = text(columns.code),
                          name = text(columns.name), stok = text(columns.stok), paket = text(columns.paket);
        const std::string quantity =
            columns.quantity ? label_cell_text(cell_at(row, columns.quantity)) : std::string("1");
        if (ean.empty() || stok.empty()) {
            ++run.skipped;
            continue;
        }
        std::uint32_t copies = parse_label_count(quantity);
        std::uint32_t packages = parse_label_count(paket);
        if (run.test) {
            copies = 1;
            packages = 1;
            if (run.processed > 0) return {};
        }
        const std::uint64_t labels = std::uint64_t{copies} * packages;
        if (labels > max_labels_per_row) {
            return refuse("Bir satır çok fazla barkod etiketi istiyor",
                          fmt::format("Miktar {}, paket sayısı {}; bir satırdan en fazla {} etiket çıkabilir.",
                                      platform::message_excerpt(platform::trim(quantity)),
                                      platform::message_excerpt(paket), max_labels_per_row));
        }
        // The last package has the widest package text, and so the widest document.
        LabelRecord record{ean, package_text(packages, packages), sn, code, name, stok, run.test};
        const auto widest_document = filled_label_document_size(record.ean, record.paket, record.sn, record.code,
                                                                 record.name, record.stok, record.test);
        if (!widest_document) {
            const std::string detail =
                widest_document.error() == LabelDocumentOverflow::document
                    ? fmt::format("Satırın değerleriyle dolan etiket belgesi {} MiB sınırını aşıyor.",
                                  max_label_document_bytes / mebibyte)
                    : fmt::format("Satırın değerlerindeki yer tutucular (__NAME__ gibi) etiket belgesini "
                                  "doldururken {} MiB sınırını aşıyor.",
                                  2 * max_label_document_bytes / mebibyte);
            return refuse("Bir satırın barkod etiketi çok büyük", detail);
        }
        run.bytes_needed += row_bytes(record, *widest_document, packages, labels);
        if (const std::uint64_t planned = run.bytes_needed + labels_json_ends; planned > max_run_bytes) {
            return refuse("Barkod etiketleri diskte çok fazla yer tutacak",
                          fmt::format("Bu satıra kadar etiket belgeleri ve labels.json yaklaşık {} MiB tutuyor; bir "
                                      "çalıştırma en fazla {} MiB yazabilir.",
                                      (planned + mebibyte - 1) / mebibyte, max_run_bytes / mebibyte));
        }
        run.labels_made += labels;
        record.paket.clear();
        run.rows.push_back({std::move(record), copies, packages});
        ++run.processed;
        if (run.test) return {};
    }
    return {};
}

// The documents in row order; the first failure ends the run.
std::expected<void, std::string> write_documents(const Run& run, std::string_view folder,
                                                 const std::vector<TemplateEntry>& entries) {
    for (const auto& [record, copies, packages] : run.rows)
        // 64 bits: the count may be the 32-bit maximum.
        for (std::uint64_t package = 1; package <= packages; ++package) {
            const std::string document = fill_label_document(record.ean, package_text(package, packages), record.sn,
                                                             record.code, record.name, record.stok, record.test);
            if (auto written =
                    write_label_file(folder, label_file_name(record.stok, package, packages), entries, document);
                !written)
                return written;
        }
    return {};
}

// labels.json: every record as many times as it is printed, "[", "]" on lines of their own.
std::expected<void, std::string> write_labels_json(const Run& run, std::string_view folder) {
    const auto not_prepared = [](const std::string& error) {
        return std::unexpected("Barkod yazdirma verisi hazirlanamadi: " + error);
    };
    // A record that cannot be written leaves no labels.json; the package text is plain digits, so one
    // record tells for all packages of its row.
    for (const auto& row : run.rows)
        if (auto text = pretty_record(row.record); !text) return not_prepared(text.error());
    const auto saving_failed = [] {
        return std::unexpected(std::string("Barkod yazdirma verisi kaydedilemedi: ") + std::strerror(errno));
    };
    std::ofstream out(native_path(platform::join(folder, "labels.json")), std::ios::binary | std::ios::trunc);
    if (!out) return saving_failed();
    out << '[';
    bool first = true;
    for (const auto& row : run.rows) {
        LabelRecord record = row.record;
        for (std::uint64_t package = 1; package <= row.packages && out; ++package) {
            record.paket = package_text(package, row.packages);
            const auto text = pretty_record(record);
            if (!text) return not_prepared(text.error());
            for (std::uint32_t copy = 0; copy < row.copies && out; ++copy) {
                out << (first ? "\n" : ",\n") << *text;
                first = false;
            }
        }
    }
    out << "\n]";
    out.close();
    if (!out) return saving_failed();
    return {};
}

// The link standing under `path` whose target is missing, as the link's text; none for anything else.
std::optional<std::string> dangling_link_target(std::string_view path) {
    if (platform::holds_nul(path)) return std::nullopt;
    std::error_code error;
    const auto link = native_path(path);
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(link, error)) ||
        std::filesystem::exists(link, error) || error)
        return std::nullopt;
    auto target = std::filesystem::read_symlink(link, error);
    return error ? std::string() : platform::to_text(target);
}

enum class Rounding { up, down };

// A size as the user reads it: KB below 1 MB, MB from there on; what is needed rounds up, what is
// free rounds down, so that the one never looks as if it fitted in the other.
std::string size_text(std::uint64_t bytes, Rounding rounding) {
    constexpr std::uint64_t kb = 1024, mb = 1024 * kb;
    const std::uint64_t unit = bytes < mb ? kb : mb;
    const std::uint64_t count = rounding == Rounding::up ? bytes / unit + (bytes % unit != 0) : bytes / unit;
    return fmt::format("{} {}", count, unit == kb ? "KB" : "MB");
}

}  // namespace

std::vector<std::string> row_display_texts(const platform::Row& cells) {
    std::vector<std::string> texts;
    texts.reserve(cells.size());
    for (const Cell& cell : cells) {
        std::string text;
        switch (cell.kind) {
            case CellKind::empty: break;
            case CellKind::integer: text = std::to_string(cell.integer); break;
            case CellKind::decimal:
            case CellKind::date_time_serial: text = platform::format_shortest(cell.number); break;
            case CellKind::text:
            case CellKind::date_time_text:
            case CellKind::duration_text: text = cell.text; break;
            case CellKind::boolean: text = cell.boolean ? "true" : "false"; break;
            case CellKind::error: text = platform::error_text(cell.error); break;
        }
        texts.push_back(platform::trim(text));
    }
    return texts;
}

std::optional<std::size_t> find_label_column(std::span<const std::string> headers,
                                             std::span<const std::string_view> aliases) {
    return find_lowered_column(lowered_texts(headers), aliases);
}

std::string label_cell_text(const Cell* cell) {
    if (cell == nullptr) return {};
    switch (cell->kind) {
        case CellKind::integer: return std::to_string(cell->integer);
        case CellKind::decimal: return platform::format_decimal_cell(cell->number);
        case CellKind::text: return cell->text;
        default: return {};
    }
}

std::uint32_t parse_label_count(std::string_view text) {
    std::string number = platform::trim(text);
    std::replace(number.begin(), number.end(), ',', '.');
    const auto value = platform::parse_decimal(number);
    if (!value) return 1;
    const double rounded = platform::round_half_away_from_zero(*value);
    if (std::isnan(rounded) || rounded < 1.0) return 1;
    if (rounded > 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(rounded);
}

std::optional<std::uintmax_t> free_space_for(std::string_view folder) {
    if (platform::holds_nul(folder)) return std::nullopt;
    std::error_code error;
    std::filesystem::path existing = native_path(folder);
    // A folder not made yet lands on the file system of its nearest existing parent.
    while (!std::filesystem::exists(existing, error) && existing.has_relative_path()) existing = existing.parent_path();
    if (existing.empty()) existing = ".";
    // Asked as "folder/": the Windows build's library measures the parent's disk for a path without a
    // trailing separator, another disk where the folder is a junction or has a volume mounted on it.
    if (std::filesystem::is_directory(existing, error)) existing /= "";
    const auto space = std::filesystem::space(existing, error);
    if (error) return std::nullopt;
    return space.available;
}

std::expected<std::string, std::string> write_barcode_labels(std::string_view sevkDosya,
                                                             std::string_view cikanKlasor, bool test,
                                                             const FreeSpaceQuery& free_space) {
    // Every refusal that can be known before the output folder is emptied comes first: a refused run
    // leaves the folder as it was.
    // A NUL byte would cut the path short and open another file.
    auto workbook = !platform::holds_nul(sevkDosya)
                        ? platform::Workbook::open(native_path(sevkDosya))
                        : std::unexpected(std::make_error_code(std::errc::invalid_argument).message());
    if (!workbook) return std::unexpected(fmt::format("Excel açılamadı: {} - {}", sevkDosya, workbook.error()));

    // Work out the whole run before anything is written.
    Run run;
    run.workbook = sevkDosya;
    run.test = test;
    const auto& sheets = workbook->sheet_names();
    for (std::size_t index = 0; index < sheets.size(); ++index) {
        const auto range = workbook->range(index);
        if (!range || range->rows.empty()) continue;
        if (auto planned = label_sheet(run, sheets[index], *range); !planned) return std::unexpected(planned.error());
    }
    if (run.labels_made > 0) run.bytes_needed += labels_json_ends;

    auto entries = read_template_entries();
    if (!entries) return std::unexpected(entries.error());

    // The folder holds only the last run's labels, and the run owns it from emptying to its last write:
    // a second run into it, by whatever path, is refused. Emptying must never take the workbook with
    // it, nor a file that merely stands under the folder's name. The folder itself stays: a link or
    // junction the office set up in its place keeps leading where it did.
    if (const auto target = dangling_link_target(cikanKlasor))
        return std::unexpected(fmt::format(
            "Çıktı klasörü oluşturulamadı: Klasör bir bağlantı ve gösterdiği hedef yok.\nKlasör: {}\nHedef: {}",
            cikanKlasor, *target));
    if (platform::path_exists(cikanKlasor) && !platform::is_folder(cikanKlasor))
        return std::unexpected("Çıktı klasörü temizlenemedi: " +
                               std::make_error_code(std::errc::not_a_directory).message());
    if (auto created = platform::create_folders(cikanKlasor); !created)
        return std::unexpected("Çıktı klasörü oluşturulamadı: " + created.error());
    auto lock = platform::lock_folder(cikanKlasor);
    if (!lock && lock.error().held_elsewhere)
        return std::unexpected(fmt::format(
            "Bu çıktı klasörüne şu anda başka bir barkod etiketi işlemi yazıyor; hiçbir dosya silinmedi.\n"
            "Klasör: {}\nDetay: O işlem bitince yeniden deneyin.",
            cikanKlasor));
    if (!lock) return std::unexpected("Çıktı klasörü temizlenemedi: " + lock.error().detail);
    // The workbook may also be reached through a second path to a folder inside (a bind mount, a share
    // or drive letter of a subfolder), which its own folders do not pass through: the file itself is
    // sought among what emptying would remove.
    if (lies_within(sevkDosya, cikanKlasor) || platform::emptying_would_remove(cikanKlasor, sevkDosya))
        return std::unexpected(
            fmt::format("Çıktı klasörü temizlenemedi: Excel dosyası bu klasörün içinde: {}", sevkDosya));

    auto available = run.bytes_needed > 0 ? free_space(cikanKlasor) : std::nullopt;
    if (available && run.bytes_needed > *available) {
        // The last run's labels go before the new ones are written.
        const std::uintmax_t freed = platform::bytes_freed_by_emptying(cikanKlasor);
        constexpr auto most = std::numeric_limits<std::uintmax_t>::max();
        *available = freed > most - *available ? most : *available + freed;
    }
    if (available && run.bytes_needed > *available) {
        return std::unexpected(fmt::format(
            "Barkod etiketleri için diskte yeterli boş yer yok; hiçbir dosya yazılmadı.\nKlasör: {}\n"
            "Detay: Gereken yaklaşık {}, boş {}.",
            cikanKlasor, size_text(run.bytes_needed, Rounding::up), size_text(*available, Rounding::down)));
    }

    if (auto emptied = platform::empty_folder(cikanKlasor); !emptied) {
        std::string message = "Çıktı klasörü temizlenemedi: " + emptied.error().detail;
        if (emptied.error().path != cikanKlasor) message += "\nDosya: " + emptied.error().path;
        return std::unexpected(std::move(message));
    }
    if (auto written = write_documents(run, cikanKlasor, *entries); !written) return std::unexpected(written.error());
    if (run.labels_made > 0)
        if (auto saved = write_labels_json(run, cikanKlasor); !saved) return std::unexpected(saved.error());

    std::string summary =
        fmt::format("{} satır işlendi, {} barkod etiketi oluşturuldu, {} satır boş EAN/STOK ile atlandı.\nKlasör: {}",
                    run.processed, run.labels_made, run.skipped, cikanKlasor);
    if (!run.skipped_sheets.empty()) {
        summary += "\n\n--- Atlanan Sayfalar ---\n" + run.skipped_sheets;
        if (run.skipped_sheet_count > max_named_skipped_sheets)
            summary += fmt::format("... ve {} sayfa daha atlandı.\n", run.skipped_sheet_count - max_named_skipped_sheets);
    }
    else if (run.processed == 0 && run.skipped == 0)
        summary += "\n(Hiç satır işlenmedi — dosya boş olabilir)";
    return summary;
}

}  // namespace varduna::sevk
