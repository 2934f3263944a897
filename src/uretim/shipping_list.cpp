/*
 * Turns the first sheet of a shipping workbook into a list of orders. The top rows are folded and
 * matched against the alias lists until one holds the receiver, product and district headings, and
 * the columns found there steer the reading of the rows below. An order takes its codes and
 * quantity either from the stock code and quantity columns or from the first word of its product
 * text. A key built from its fields then drops repeats. Without a heading row the reply is a
 * message that quotes the first row's cells.
 */
#include "uretim/shipping_list.hpp"

#include <array>
#include <optional>
#include <unordered_set>

#include <unicode/uchar.h>

#include "platform/regex.hpp"
#include "platform/text.hpp"
#include "platform/workbook.hpp"
#include "uretim/cell_text.hpp"
#include "uretim/header_search.hpp"
#include "uretim/reader_support.hpp"

namespace varduna::uretim {

namespace {

using namespace std::string_view_literals;

constexpr std::array receiver_aliases = {"alıcı"sv, "alici"sv, "müşteri"sv, "musteri"sv, "müşteri adı"sv,
                                         "musteri adi"sv, "ad soyad"sv, "cari"sv};
constexpr std::array product_aliases = {"ürün adı"sv, "urun adi"sv, "ürün açıklaması"sv, "urun aciklamasi"sv,
                                        "ürün ismi"sv, "urun ismi"sv, "ürün"sv, "urun"sv, "malzeme"sv};
constexpr std::array district_aliases = {"ilçe"sv, "ilce"sv, "il ilce"sv, "il ilçe"sv, "semt"sv};
constexpr std::array stock_code_aliases = {"stok kodu"sv, "stok"sv, "urun kodu"sv, "ürün kodu"sv, "kod"sv};
constexpr std::array quantity_aliases = {"=a"sv, "adet"sv, "miktar"sv, "qty"sv};
constexpr std::array sequence_aliases = {"sira"sv, "sıra"sv, "no"sv, "sıra no"sv, "sira no"sv};
constexpr std::array package_aliases = {"=p"sv};
constexpr std::array shipping_code_aliases = {"kargo kodu"sv, "kargo_kodu"sv, "takip no"sv, "takip kodu"sv,
                                              "kargo no"sv, "barkod"sv, "kargo"sv};

// Rows past the twentieth are not tried, so a list whose headings lie lower is refused with the
// missing-headings message.
constexpr std::size_t heading_search_rows = 20;

// Splits a quantity off the end of a code: "TSA12X3" gives "TSA12" and "3". "X3" alone does not
// match, because the first group needs at least one character.
VARDUNA_REGEX(quantity_suffix_pattern, "^(.+?)X(\\d+)$")

struct Columns {
    // These three are required: find_columns gives no Columns without them. The optional ones
    // below stay empty when the list lacks the heading, and read_shipping_list then uses its own
    // fallback values.
    std::size_t receiver = 0, product = 0, district = 0;
    std::optional<std::size_t> stock_code, quantity, sequence, package, shipping_code;
};

// The row's headings (its row_cell_texts) as the column search compares them, each folded once for
// all the lists. A text cell is folded where it lies: a copy of long headings would double the row.
std::vector<std::string> folded_headings(const platform::Row& row) {
    std::vector<std::string> headings;
    headings.reserve(row.size());
    for (const platform::Cell& cell : row)
        headings.push_back(cell.kind == platform::CellKind::text ? normalise_header(platform::trim_view(cell.text))
                                                                 : normalise_header(platform::trim(cell_text(cell))));
    return headings;
}

// The columns of a heading row, or the names of the required headings that the row lacks.
std::expected<Columns, std::string> find_columns(const std::vector<std::string>& folded) {
    const auto receiver = find_folded_column(folded, receiver_aliases);
    const auto product = find_folded_column(folded, product_aliases);
    const auto district = find_folded_column(folded, district_aliases);
    if (!receiver || !product || !district) {
        std::string missing;
        for (const auto& [column, name] : {std::pair{receiver, "Alıcı"sv}, std::pair{product, "Ürün Adı"sv},
                                           std::pair{district, "İlçe"sv}}) {
            if (column) continue;
            if (!missing.empty()) missing += ", ";
            missing += name;
        }
        return std::unexpected(missing);
    }
    return Columns{.receiver = *receiver, .product = *product, .district = *district,
                   .stock_code = find_folded_column(folded, stock_code_aliases),
                   .quantity = find_folded_column(folded, quantity_aliases),
                   .sequence = find_folded_column(folded, sequence_aliases),
                   .package = find_folded_column(folded, package_aliases),
                   .shipping_code = find_folded_column(folded, shipping_code_aliases)};
}

// Also false when the list has no such column or the row ends before it, so a caller may
// dereference the column and index the row after a true answer.
bool has_cell(const platform::Row& row, std::optional<std::size_t> column) {
    return column && *column < row.size() && row[*column].kind != platform::CellKind::empty;
}

// A row that ends before the column gives empty text, so callers need no length check.
std::string trimmed_cell(const platform::Row& row, std::size_t column) {
    return column < row.size() ? platform::trim(cell_text(row[column])) : std::string();
}

// Case and outer white space do not tell two orders apart.
std::string key_part(std::string_view text) { return platform::to_upper(platform::trim(text)); }

}  // namespace

std::string quoted_list(const std::vector<std::string>& texts) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string out = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += ", ";
        // The comma is already written at this point, so a list that is too long ends in an
        // unquoted ellipsis after its last text.
        if (i == platform::max_quoted_texts) {
            out += "…";
            break;
        }
        out += '"';
        // The excerpt is taken before the escapes are added, so the cut cannot fall inside an
        // escape.
        for (const char32_t c : platform::decode_utf8(platform::message_excerpt(texts[i]))) {
            switch (c) {
                case U'"': out += "\\\""; continue;
                case U'\\': out += "\\\\"; continue;
                case U'\t': out += "\\t"; continue;
                case U'\n': out += "\\n"; continue;
                case U'\r': out += "\\r"; continue;
                case U'\0': out += "\\0"; continue;
                default: break;
            }
            const auto category = u_charType(static_cast<UChar32>(c));
            const bool unprintable = category == U_CONTROL_CHAR || category == U_FORMAT_CHAR ||
                                     category == U_SURROGATE || category == U_PRIVATE_USE_CHAR ||
                                     category == U_UNASSIGNED || category == U_LINE_SEPARATOR ||
                                     category == U_PARAGRAPH_SEPARATOR ||
                                     (category == U_SPACE_SEPARATOR && c != U' ');
            if (unprintable || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND)) {
                std::string digits;
                for (char32_t v = c; v != 0 || digits.empty(); v >>= 4) digits.insert(digits.begin(), hex_digits[v & 0xF]);
                out += "\\u{" + digits + "}";
            } else {
                platform::append_utf8(out, c);
            }
        }
        out += '"';
    }
    return out + "]";
}

std::expected<std::vector<ShippingOrder>, std::string> read_shipping_list(std::string_view path) {
    auto book = platform::Workbook::open(file_system_path(path));
    if (!book) return std::unexpected("Kargo dosyasi acilamadi: " + book.error());
    if (book->sheet_names().empty()) return std::unexpected(std::string("Sayfa okunamadi: indeks 0 bulunamadi"));
    auto range = book->range(std::size_t{0});
    if (!range) return std::unexpected("Sayfa okunamadi: " + range.error());
    const std::vector<platform::Row>& rows = range->rows;

    std::optional<Columns> columns;
    // The message names what the first row lacks, even when a later row came closer.
    std::string missing_in_first_row = "Alıcı, Ürün Adı, İlçe";
    std::size_t heading_row = 0;
    // Stops at the first row that has all three required headings and leaves heading_row on it;
    // the rows above it are never read as orders.
    for (std::size_t r = 0; r < rows.size() && r < heading_search_rows && !columns; ++r) {
        auto found = find_columns(folded_headings(rows[r]));
        heading_row = r;
        if (found)
            columns = std::move(*found);
        else if (r == 0)
            missing_in_first_row = std::move(found.error());
    }
    if (!columns) {
        // For a sheet without rows the loop above never ran, so the message names all three
        // headings and quotes an empty list.
        const std::vector<std::string> first_row = rows.empty() ? std::vector<std::string>() : row_cell_texts(rows.front());
        return std::unexpected("Kargo dosyasinda su basliklar bulunamadi: " + missing_in_first_row +
                               "\nMevcut basliklar: " + quoted_list(first_row));
    }

    std::vector<ShippingOrder> orders;
    std::unordered_set<std::string> seen;
    for (std::size_t r = heading_row + 1; r < rows.size(); ++r) {
        const platform::Row& row = rows[r];
        // Counts from 1 at the row below the headings. Skipped rows count too, so the number gives
        // the place in the sheet and not in the result.
        const std::size_t position = r - heading_row;
        if (!has_cell(row, columns->product)) continue;

        ShippingOrder order;
        order.product_text = trimmed_cell(row, columns->product);
        // The base code comes from the first word, without its trailing hyphens and in upper case:
        // "TSA12X3- Beyaz" gives the word "TSA12X3", then base code "TSA12" and suffix "3".
        const auto words = platform::split_white_space(order.product_text);
        std::string word = words.empty() ? std::string() : words.front();
        while (word.ends_with('-')) word.pop_back();
        word = platform::to_upper(platform::trim(word));

        const auto suffix = quantity_suffix_pattern().search(word);
        order.base_code = suffix ? std::string(*suffix->group(1)) : word;

        // With a stock code the quantity comes from its own column, and the X suffix of the word
        // only shortens the base code. Without one, the word supplies both: "TSA12X3" means
        // product TSA12, quantity 3.
        if (has_cell(row, columns->stock_code)) {
            order.product_code = platform::to_upper(trimmed_cell(row, *columns->stock_code));
            order.quantity = 1;
            // Text that parse_int32 refuses, such as "2 adet", leaves the quantity at 1.
            if (columns->quantity && *columns->quantity < row.size())
                order.quantity = parse_int32(cell_text(row[*columns->quantity])).value_or(1);
        } else {
            order.product_code = order.base_code;
            // The pattern lets through digits of any length, so a suffix beyond the 32-bit range
            // also falls back to 1.
            order.quantity = suffix ? parse_int32(*suffix->group(2)).value_or(1) : 1;
        }

        order.sequence = has_cell(row, columns->sequence) ? cell_text(row[*columns->sequence]) : std::to_string(position);
        order.package_count = has_cell(row, columns->package) ? trimmed_cell(row, *columns->package) : std::string();
        // Done before the key is built, so a blank package cell and one that holds "-" make the
        // same key.
        if (order.package_count.empty()) order.package_count = "-";
        order.receiver = trimmed_cell(row, columns->receiver);
        order.district = trimmed_cell(row, columns->district);

        // Sequence and shipping code stay out of the key: rows that differ only in those are
        // repeats, and the first one is kept with its own values. The separator keeps neighbouring
        // fields apart, so "AB" and "C" do not read like "A" and "BC".
        std::string key = key_part(order.receiver);
        for (const std::string* part : {&order.district, &order.product_text, &order.product_code, &order.base_code,
                                        &order.package_count}) {
            key += '|';
            key += key_part(*part);
        }
        key += '|';
        key += std::to_string(order.quantity);
        if (!seen.insert(std::move(key)).second) continue;

        order.shipping_code = columns->shipping_code ? trimmed_cell(row, *columns->shipping_code) : std::string();
        orders.push_back(std::move(order));
    }
    return orders;
}

}  // namespace varduna::uretim
