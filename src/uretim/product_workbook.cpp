/*
 * Loads the product workbook into a map from product code to attributes. The first sheet is
 * searched for a heading row near its top, the code column and attribute columns are located in
 * it, and each later row with a filled code cell becomes an entry. Headings are compared in folded
 * form, so the names in the code are written without Turkish letters. A missing attribute column
 * is tolerated, but a missing heading row is an error.
 */
#include "uretim/product_workbook.hpp"

#include <array>

#include "platform/text.hpp"
#include "uretim/cell_text.hpp"
#include "uretim/code_rules.hpp"
#include "uretim/header_search.hpp"
#include "uretim/reader_support.hpp"

namespace varduna::uretim {

namespace {

// Rows beyond this count are not considered as headings, so a title block above the table must be
// shorter than this.
constexpr std::size_t heading_search_rows = 20;

// Ties a heading to the member it fills and to the text stored when the cell is blank or the
// column is absent.
struct Field {
    std::string_view heading;
    std::string ProductInfo::*member;
    std::string_view missing;
};

const std::array<Field, 11> fields = {{
    {"urun ismi", &ProductInfo::urun_ismi, "-"},
    {"kulp deligi", &ProductInfo::delik_kulbu, "-"},
    {"kulp", &ProductInfo::kulp, "-"},
    {"ayak", &ProductInfo::ayak, "-"},
    {"pleksi", &ProductInfo::pleksi, "-"},
    {"lazer", &ProductInfo::lazer, "-"},
    {"kapak adedi", &ProductInfo::kapak_sayisi, "-"},
    {"aciklama", &ProductInfo::aciklama, ""},
    {"sunta", &ProductInfo::sunta, "-"},
    {"delik", &ProductInfo::delik, "-"},
    {"pvc", &ProductInfo::pvc, "-"},
}};

// The headings must already be folded. The short "kod" has to be the whole heading, as it would
// otherwise match inside many longer words.
bool is_heading_row(const std::vector<std::string>& headings) {
    for (const std::string& text : headings)
        if (text.find("urun kodu") != std::string::npos || text.find("stok kodu") != std::string::npos || text == "kod")
            return true;
    return false;
}

}  // namespace

std::vector<std::string> product_header_texts(const platform::Row& row) {
    std::vector<std::string> texts;
    texts.reserve(row.size());
    for (const platform::Cell& cell : row) texts.push_back(normalise_header(cell_text(cell)));
    return texts;
}

// The exact pass runs over the whole row before the containing pass starts. Without it, "kulp"
// would pick a "kulp deligi" column standing to the left of the real "kulp" column.
std::optional<std::size_t> find_product_column(const std::vector<std::string>& headings, std::string_view wanted) {
    const std::string folded = normalise_header(wanted);
    for (std::size_t i = 0; i < headings.size(); ++i)
        if (headings[i] == folded) return i;
    for (std::size_t i = 0; i < headings.size(); ++i)
        if (headings[i].find(folded) != std::string::npos) return i;
    return std::nullopt;
}

std::expected<ProductMap, std::string> read_product_info(std::string_view path) {
    auto book = platform::Workbook::open(file_system_path(path));
    if (!book) return std::unexpected("urun_bilgileri.xlsx acilamadi: " + book.error());
    if (book->sheet_names().empty()) return std::unexpected(std::string("Sayfa okunamadi: indeks 0 bulunamadi"));
    auto range = book->range(std::size_t{0});
    if (!range) return std::unexpected("Sayfa okunamadi: " + range.error());
    const std::vector<platform::Row>& rows = range->rows;

    std::optional<std::size_t> heading_row;
    std::vector<std::string> headings;
    for (std::size_t r = 0; r < rows.size() && r < heading_search_rows; ++r) {
        // headings is overwritten for each row tried, so after the break it holds the texts of the
        // heading row used for the column searches below.
        headings = product_header_texts(rows[r]);
        if (is_heading_row(headings)) {
            heading_row = r;
            break;
        }
    }
    if (!heading_row) return std::unexpected(std::string("urun_bilgileri dosyasinda baslik satiri bulunamadi"));

    // The more specific names are tried first across the whole row, so a "kod" column is used only
    // if neither of the others exists.
    std::optional<std::size_t> code_column = find_product_column(headings, "urun kodu");
    if (!code_column) code_column = find_product_column(headings, "stok kodu");
    if (!code_column) code_column = find_product_column(headings, "kod");
    if (!code_column) return std::unexpected(std::string("urun_bilgileri dosyasinda baslik satiri bulunamadi"));

    std::array<std::optional<std::size_t>, fields.size()> columns;
    for (std::size_t f = 0; f < fields.size(); ++f) columns[f] = find_product_column(headings, fields[f].heading);

    ProductMap products;
    for (std::size_t r = *heading_row + 1; r < rows.size(); ++r) {
        const platform::Row& row = rows[r];
        // A row may be shorter than the heading row, so the index is checked before the cell is
        // read. The same holds for the attribute columns below.
        if (*code_column >= row.size() || row[*code_column].kind == platform::CellKind::empty) continue;
        // Upper-casing comes before stripping because the endings are written in capitals: "
        // tsa01atg " becomes "TSA01". Code that looks up products has to form its keys the same
        // way.
        std::string key = strip_variant_suffix(platform::to_upper(platform::trim(cell_text(row[*code_column]))));
        ProductInfo info;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            std::string value;
            if (columns[f] && *columns[f] < row.size()) value = platform::trim(cell_text(row[*columns[f]]));
            // A cell holding only blanks counts as missing too, since the value is already
            // trimmed.
            info.*fields[f].member = value.empty() ? std::string(fields[f].missing) : std::move(value);
        }
        // A later row replaces an earlier one with the same key. "TSA01A" and "TSA01B" both become
        // "TSA01", so the lower row's attributes remain.
        products.insert_or_assign(std::move(key), std::move(info));
    }
    return products;
}

}  // namespace varduna::uretim
