/*
 * Creates the production slip workbook from a shipping list and a product workbook, leaving out
 * orders already handled today. The entry point derives the output folder and hands over to
 * build_production_slip, which reads the orders, collects keys from today's history files, drops
 * known orders, and only then loads the products, writes the sheets and saves. Keys built from
 * history rows and keys built from orders must have the same form, or repeated orders would pass
 * as new. Unreadable history is skipped, while trouble with the inputs or the new workbook ends
 * the run with a message.
 */
#include "uretim/production_slip.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include "platform/files.hpp"
#include "platform/local_time.hpp"
#include "platform/numbers.hpp"
#include "platform/paths.hpp"
#include "platform/text.hpp"
#include "platform/workbook_writer.hpp"
#include "uretim/code_rules.hpp"
#include "uretim/product_workbook.hpp"
#include "uretim/reader_support.hpp"
#include "uretim/slip_file.hpp"
#include "uretim/slip_writer.hpp"

namespace varduna::uretim {

namespace {

// Sheets are added to the workbook in this order, and the name also tells write_slip_sheet which
// sheet to write.
constexpr std::array<std::string_view, 5> sheet_order = {"Lazer", "Delik", "Paketleme", "Aksesuar", "CAK"};

// Progress lines go to standard output; nobody may be reading it, and that is fine.
void progress(const std::string& line) {
    // Flushing after each write lets a reader follow the run as it happens instead of getting
    // everything at the end.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

std::string upper_trimmed(std::string_view text) { return platform::to_upper(platform::trim(text)); }

// This fallback key identifies orders without a shipping code. collect_keys joins the same three
// parts in the same order with "|", so a change here must be made there as well.
std::string receiver_key(std::string_view receiver, std::string_view product, std::string_view district) {
    return upper_trimmed(receiver) + "|" + upper_trimmed(product) + "|" + upper_trimmed(district);
}

// The spreadsheet reader's own text of a cell; differs from cell_text only in the digits of very
// large whole numbers, which it writes in their shortest form.
std::string display_text(const platform::Cell& cell) {
    switch (cell.kind) {
        case platform::CellKind::empty: return {};
        case platform::CellKind::integer: return std::to_string(cell.integer);
        case platform::CellKind::decimal:
        case platform::CellKind::date_time_serial: return platform::format_shortest(cell.number);
        case platform::CellKind::text:
        case platform::CellKind::date_time_text:
        case platform::CellKind::duration_text: return cell.text;
        case platform::CellKind::boolean: return cell.boolean ? "true" : "false";
        case platform::CellKind::error: return std::string(platform::error_text(cell.error));
    }
    return {};
}

// Decoding and encoding again gives back the same bytes only for well-formed text, so a difference
// reveals a malformed name.
bool valid_utf8(std::string_view text) { return platform::encode_utf8(platform::decode_utf8(text)) == text; }

std::optional<std::size_t> first_heading(const std::vector<std::string>& headings, auto&& matches) {
    for (std::size_t i = 0; i < headings.size(); ++i)
        if (matches(headings[i])) return i;
    return std::nullopt;
}

// Adds the keys of one history sheet, whose first row must be the headings. A sheet with a
// shipping code column gives only code keys. Otherwise receiver, product and district together
// form the key, and a sheet lacking one of these columns adds nothing.
void collect_keys(const std::vector<platform::Row>& rows, ProcessedKeys& keys) {
    if (rows.empty()) return;
    const std::vector<std::string> headings = lowercase_row_texts(rows.front());
    const auto contains = [](const std::string& text, std::string_view part) {
        return text.find(part) != std::string::npos;
    };
    // These headings are lower-cased but not folded to ASCII, which is why the searches below list
    // both the plain and the Turkish spelling. "kargo" alone must be the whole heading, so that
    // other columns mentioning it are not taken for the code.
    const auto shipping_column = first_heading(headings, [&](const std::string& h) {
        return contains(h, "kargo kodu") || contains(h, "takip no") || contains(h, "kargo no") || h == "kargo";
    });
    if (shipping_column) {
        for (std::size_t r = 1; r < rows.size(); ++r) {
            if (*shipping_column >= rows[r].size()) continue;
            std::string key = normalise_shipping_code(display_text(rows[r][*shipping_column]));
            // Blank cells, and codes of nothing but zeros, normalise to an empty key. Storing that
            // key would make unrelated orders without a usable code look processed.
            if (!key.empty()) keys.insert(std::move(key));
        }
        // Stops here even if some rows had no code, so those rows leave no receiver key behind.
        return;
    }
    const auto receiver = first_heading(headings, [](const std::string& h) { return h == "alici" || h == "alıcı"; });
    const auto product = first_heading(
        headings, [](const std::string& h) { return h == "urun aciklamasi" || h == "ürün açıklaması"; });
    const auto district = first_heading(headings, [](const std::string& h) { return h == "ilce" || h == "ilçe"; });
    if (!receiver || !product || !district) return;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const platform::Row& row = rows[r];
        // Gives empty text for a column beyond the end of a short row. The text is trimmed and
        // upper-cased just as receiver_key does it.
        const auto text = [&](std::size_t column) {
            return column < row.size() ? upper_trimmed(display_text(row[column])) : std::string();
        };
        const std::string receiver_text = text(*receiver);
        const std::string product_text = text(*product);
        // The district may be empty, but without a receiver or product the key would be too vague
        // to identify an order.
        if (receiver_text.empty() || product_text.empty()) continue;
        keys.insert(receiver_text + "|" + product_text + "|" + text(*district));
    }
}

}  // namespace

// One entry per cell, so positions match the row's columns. Unlike product_header_texts it keeps
// accents, punctuation and surrounding spaces.
std::vector<std::string> lowercase_row_texts(const platform::Row& row) {
    std::vector<std::string> texts;
    texts.reserve(row.size());
    for (const platform::Cell& cell : row) texts.push_back(platform::to_lower(display_text(cell)));
    return texts;
}

// Merges the keys of all history workbooks for one date. It reports no errors: a missing folder
// gives an empty set, and a file that cannot be opened or read is passed over, so its orders count
// as new.
ProcessedKeys scan_history(std::string_view history_folder, std::string_view date_text) {
    ProcessedKeys keys;
    if (!platform::path_exists(history_folder)) return keys;
    const auto entries = platform::list_folder(history_folder);
    if (!entries) return keys;
    // Whatever follows the date in a file name is accepted, so several slips from one day are all
    // read.
    const std::string prefix = "uretim_" + std::string(date_text);
    for (const platform::FolderEntry& entry : *entries) {
        if (!valid_utf8(entry.name)) continue;
        if (!entry.name.starts_with(prefix) || !entry.name.ends_with(".xlsx")) continue;
        auto book = platform::Workbook::open(file_system_path(entry.path));
        if (!book || book->sheet_names().empty()) continue;
        // Only the first sheet is read, so the keys depend on what that sheet lists.
        auto range = book->range(std::size_t{0});
        if (!range) continue;
        collect_keys(range->rows, keys);
    }
    return keys;
}

// Chooses the key by the order's own data: the normalised shipping code if there is one, else the
// receiver key. A code of only zeros becomes an empty key, which scan_history does not store, so
// such an order stays new.
bool is_new_order(const ProcessedKeys& processed_keys, const ShippingOrder& order) {
    const std::string key = order.shipping_code.empty()
                                ? receiver_key(order.receiver, order.product_text, order.district)
                                : normalise_shipping_code(order.shipping_code);
    return !processed_keys.contains(key);
}

// Finds the parent folder from the text alone, without touching the disk. "a//b.xlsx" gives "a",
// "/x.xlsx" gives "/", a bare file name gives empty text, and an empty path or one of only
// separators gives ".".
std::string output_folder_of(std::string_view path) {
    const auto separator = [](char c) { return platform::is_separator(c); };
    std::size_t end = path.size();
    while (end > 0 && separator(path[end - 1])) --end;
    if (end == 0) return ".";  // empty, or a root
    const std::string_view trimmed = path.substr(0, end);
    const auto last = std::find_if(trimmed.rbegin(), trimmed.rend(), separator);
    if (last == trimmed.rend()) return {};  // a bare file name
    // Turns the reverse iterator into the index of the last separator. For "a//b.xlsx" that is 2,
    // and the loop below then moves back over the doubled separator to 1.
    std::size_t folder_end = static_cast<std::size_t>(trimmed.rend() - last) - 1;
    // Kept from before the loop moves folder_end, because the drive root case needs the path up to
    // and including this separator.
    const std::size_t separator_at = folder_end;
    while (folder_end > 0 && separator(path[folder_end - 1])) --folder_end;
    if (folder_end == 0) return std::string(path.substr(0, 1));  // the root itself
    std::string folder(path.substr(0, folder_end));
    // "C:" alone is the drive's current folder; the root of "C:\x.xlsx" keeps its separator.
    if (platform::native_path_rules == platform::PathRules::windows && folder.size() == 2 && folder[1] == ':')
        return std::string(path.substr(0, separator_at + 1));
    return folder;
}

std::expected<SlipResult, std::string> build_production_slip(std::string_view kargo_dosya,
                                                             std::string_view urun_dosya,
                                                             std::string_view output_folder,
                                                             const std::optional<std::string>& gecmis_dizin) {
    const std::string list_path(kargo_dosya);
    const std::string product_path(urun_dosya);
    progress("Kargo listesi okunuyor: " + list_path + "\n");
    auto orders = read_shipping_list(kargo_dosya);
    if (!orders) return std::unexpected("Kargo listesi okunamadi.\nDosya: " + list_path + "\nDetay: " + orders.error());
    // The count before filtering is kept, as both the number left out and the all-known message
    // are worked out from it.
    const std::size_t n = orders->size();
    progress("  " + std::to_string(n) + " siparis (tum)\n");

    const std::string history = gecmis_dizin ? *gecmis_dizin : std::string(default_history_folder);
    // Only files carrying today's local date are searched, so an order handled on an earlier day
    // is accepted again.
    const std::string date_text = platform::local_now().date.compact();
    const ProcessedKeys processed_keys = scan_history(history, date_text);

    std::size_t left_out = 0;
    if (!processed_keys.empty()) {
        progress("  Geçmişten " + std::to_string(processed_keys.size()) + " işlenmiş kargo kodu okundu\n");
        // Orders are compared with history only, not with each other, so two equal rows in one
        // list both stay. The remaining orders keep their sequence.
        std::erase_if(*orders, [&](const ShippingOrder& order) { return !is_new_order(processed_keys, order); });
        left_out = n - orders->size();
        progress("  " + std::to_string(left_out) + " mükerrer atlandı, " + std::to_string(orders->size()) +
                 " yeni siparis\n");
    }
    const std::size_t kept = orders->size();
    // An empty result has two causes. If nothing was left out, the list itself held no orders,
    // which is an error. If all orders were known, the run succeeds with just a message and writes
    // no file. Returning here also avoids reading the product workbook for nothing.
    if (kept == 0) {
        if (left_out == 0) return std::unexpected("Kargo listesinde siparis bulunamadi.\nDosya: " + list_path);
        SlipResult all_known;
        all_known.mesaj = "Tüm siparişler mükerrer — " + std::to_string(n) +
                          " siparişin tamamı bugün zaten işlenmiş. Yeni çıktı oluşturulmadı.";
        return all_known;
    }

    progress("Urun bilgileri okunuyor...\n");
    auto products = read_product_info(urun_dosya);
    if (!products)
        return std::unexpected("Urun bilgileri okunamadi.\nDosya: " + product_path + "\nDetay: " + products.error());
    progress("  " + std::to_string(products->size()) + " urun kodu tanimli\n");

    auto workbook = platform::WorkbookWriter::create({.streaming = true});
    // Before any sheet: a failure here (no usable temporary folder) is the workbook's, not a sheet's.
    if (!workbook)
        return std::unexpected("Calisma kitabi olusturulamadi.\nKargo dosyasi: " + list_path +
                               "\nUrun bilgileri: " + product_path + "\nDetay: " + workbook.error());
    // The formats are made once from this workbook and shared by all its sheets.
    const SlipFormats formats = make_slip_formats(*workbook);
    // Product codes reported by the sheets gather here. A set keeps one copy of a code that is
    // missing on several sheets, so the count in the final message is of distinct codes.
    std::set<std::string> missing_codes;
    for (const std::string_view name : sheet_order) {
        progress("  Sayfa: " + std::string(name) + "\n");
        auto sheet = workbook->add_sheet(name);
        if (!sheet) return std::unexpected("Sayfa adi hatasi '" + std::string(name) + "': " + sheet.error());
        // The value returned is the set of codes this sheet reported missing. Missing codes do not
        // stop the run, only a write error does.
        auto missing = write_slip_sheet(*sheet, formats, name, *orders, *products);
        if (!missing)
            return std::unexpected("Sayfa olusturma hatasi.\nSayfa: " + std::string(name) + "\nKargo dosyasi: " +
                                   list_path + "\nUrun bilgileri: " + product_path + "\nDetay: " + missing.error());
        missing_codes.merge(*missing);
    }

    // Saving comes after all sheets are written, so a failed sheet returns before save_slip is
    // called. The optional folder is passed on as given, not the history path chosen above.
    auto saved = save_slip(*workbook, output_folder, gecmis_dizin);
    if (!saved) return std::unexpected(saved.error());

    SlipResult result;
    result.eksik_kodlar.assign(missing_codes.begin(), missing_codes.end());  // std::set orders by bytes
    // Counts the orders kept after filtering. With 12 orders read and 2 of them known, the text
    // starts "10 siparis islendi, 2 mukerrer atlandi".
    result.mesaj = std::to_string(kept) + " siparis islendi";
    if (left_out > 0) result.mesaj += ", " + std::to_string(left_out) + " mukerrer atlandi";
    if (!result.eksik_kodlar.empty()) result.mesaj += ", " + std::to_string(result.eksik_kodlar.size()) + " eksik urun kodu";
    result.cikan_dosya = saved->output_path;
    result.gecmis_dosya = saved->history_path;
    result.toplam_satir = kept;
    return result;
}

// Puts the output beside the shipping list by using its parent folder. The product file is checked
// up front, so a wrong path is reported before the shipping list and history are read.
std::expected<SlipResult, std::string> uretim_fisi_olustur(std::string_view kargo_dosya, std::string_view urun_dosya,
                                                           const std::optional<std::string>& gecmis_dizin) {
    const std::string output_folder = output_folder_of(kargo_dosya);
    if (!platform::path_exists(urun_dosya))
        return std::unexpected("urun_bilgileri.xlsx bulunamadi!\nSecilen konum: " + std::string(urun_dosya));
    return build_production_slip(kargo_dosya, urun_dosya, output_folder, gecmis_dizin);
}

}  // namespace varduna::uretim
