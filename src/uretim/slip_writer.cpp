/*
 * Fills one sheet of the slip per call. The sheet name picks a layout, whose columns go between
 * the fixed leading and trailing ones and whose keys choose the product or order value for each.
 * All rows are worked out first, which collects the sums and the codes of products that were not
 * found; then totals, headings and orders are written from top to bottom. The formats come from
 * make_slip_formats, which has to run before the first sheet is written. The first failed write
 * ends the sheet with its error.
 */
#include "uretim/slip_writer.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/numbers.hpp"
#include "platform/text.hpp"
#include "uretim/code_rules.hpp"

namespace varduna::uretim {

namespace {

using platform::BorderStyle;
using platform::CellFormat;
using platform::HorizontalAlign;
using platform::VerticalAlign;

// The layout's own columns start right after these five, and the totals row in write_slip_sheet
// uses 5 as a plain number, so a change here has to be made there too.
constexpr std::array<std::string_view, 5> leading_headings = {"Sıra", "Alıcı", "İlçe", "Ürün Açıklaması", "Ürün İsmi"};
constexpr std::array<double, 5> leading_widths = {4, 18, 6, 90, 10};
constexpr std::array<std::string_view, 2> trailing_headings = {"Kargo Kodu", "Adet"};
constexpr std::array<double, 2> trailing_widths = {14, 10};

// A rule fits when the code starts with the prefix and the two digits follow at once, so a code
// that begins with TVR18 gets 5 doors.
struct DoorCountRule {
    std::string_view prefix;
    std::string_view digits;
    std::string_view doors;
};
// No code can fit two of these rules, so their order does not matter.
constexpr std::array<DoorCountRule, 7> door_count_rules = {{
    {"TSA", "12", "2"}, {"TSA", "15", "2"}, {"TSA", "18", "3"}, {"TVR", "15", "4"},
    {"TVR", "18", "5"}, {"TDA", "12", "2"}, {"DA", "12", "2"},
}};

const ProductInfo& unknown_product() {
    static const ProductInfo unknown{"???", "???", "???", "???", "???", "???", "???", "???", "???", "???", "???"};
    return unknown;
}

// A layout key that names a product field needs a line here; otherwise layout_value gives empty
// text and the column shows "-".
const std::string* attribute(const ProductInfo& product, std::string_view key) {
    if (key == "lazer") return &product.lazer;
    if (key == "pleksi") return &product.pleksi;
    if (key == "kulp") return &product.kulp;
    if (key == "delik_kulbu") return &product.delik_kulbu;
    if (key == "sunta") return &product.sunta;
    if (key == "delik") return &product.delik;
    if (key == "pvc") return &product.pvc;
    if (key == "ayak") return &product.ayak;
    if (key == "kapak_sayisi") return &product.kapak_sayisi;
    return nullptr;
}

// Compares the text as it stands, while meaningful_attribute trims and folds it and knows more
// words for nothing.
bool is_placeholder(std::string_view value) { return value.empty() || value == "-" || value == "???"; }

// The product's own count wins. Failing that, the code is used, the base code before the product
// code: KA at the start gives 4, then the table is tried. When nothing fits, the placeholder goes
// back as it was.
std::string door_count(const ShippingOrder& order, const ProductInfo& product) {
    if (!is_placeholder(product.kapak_sayisi)) return product.kapak_sayisi;
    const std::string code = strip_variant_suffix(order.base_code.empty() ? order.product_code : order.base_code);
    if (code.size() >= 2 && code.starts_with("KA")) return "4";
    for (const DoorCountRule& rule : door_count_rules) {
        if (code.starts_with(rule.prefix) && code.size() >= rule.prefix.size() + 2 &&
            code.compare(rule.prefix.size(), 2, rule.digits) == 0)
            return std::string(rule.doors);
    }
    return product.kapak_sayisi;
}

std::string layout_value(std::string_view key, const ShippingOrder& order, const ProductInfo& product,
                         std::string_view foot_label) {
    // A foot value of "10 cm" with the label "Gold" reads "Gold - 10 cm". A placeholder gets no
    // label.
    if (key == "ayak") {
        if (!foot_label.empty() && !is_placeholder(product.ayak)) return std::string(foot_label) + " - " + product.ayak;
        return product.ayak;
    }
    if (key == "kapak_sayisi") return door_count(order, product);
    if (key == "paket_sayisi") return order.package_count;
    // Each meaningful value adds one, so the result runs from 0 to 3: a real kulp with pleksi "-"
    // and lazer "YOK" gives 1.
    if (key == "__kategori__") {
        const int count = meaningful_attribute(product.kulp) + meaningful_attribute(product.pleksi) +
                          meaningful_attribute(product.lazer);
        return std::to_string(count);
    }
    if (const std::string* value = attribute(product, key)) return *value;
    return {};
}

// Looks the order's product up by its code, then by its model code; nullptr when missing.
const ProductInfo* find_product(const ShippingOrder& order, const ProductMap& products) {
    if (auto found = products.find(strip_variant_suffix(platform::to_upper(order.product_code)));
        found != products.end())
        return &found->second;
    if (!order.base_code.empty()) {
        if (auto found = products.find(strip_variant_suffix(platform::to_upper(order.base_code)));
            found != products.end())
            return &found->second;
    }
    return nullptr;
}

// Text that parses as a decimal is stored as a number, so the workbook can calculate with it; the
// rest stays text.
std::expected<void, std::string> write_value(platform::SheetWriter& sheet, std::uint32_t row, std::uint16_t column,
                                             const std::string& text, platform::Format format) {
    if (const auto number = platform::parse_decimal(text)) return sheet.write_number(row, column, *number, format);
    return sheet.write_text(row, column, text, format);
}

}  // namespace

// Built on the first call and shared from then on. Within a layout, headings, keys and widths run
// in parallel, so a new column needs an entry at the same place in all three. The transparent
// comparison lets the lookup take a string_view.
const std::map<std::string, SheetLayout, std::less<>>& slip_sheet_layouts() {
    static const std::map<std::string, SheetLayout, std::less<>> layouts = [] {
        std::map<std::string, SheetLayout, std::less<>> table;
        const auto add = [&](SheetLayout layout) { table.emplace(layout.name, std::move(layout)); };
        add({"Lazer", {"LAZER", "PLEKSİ"}, {"lazer", "pleksi"}, {12, 10}, {}});
        add({"Delik", {"Kulp Deliği", "Kapak Sayısı"}, {"delik_kulbu", "kapak_sayisi"}, {12, 11}, {}});
        add({"Paketleme", {"Paket Sayısı"}, {"paket_sayisi"}, {12}, {}});
        add({"Aksesuar", {"AYAK", "KULP"}, {"ayak", "kulp"}, {15, 10}, {}});
        // The only layout with summed keys, and so the only sheet with a totals row above its
        // headings.
        add({"CAK",
             {"Sunta", "Delik", "PVC", "Paket Sayısı", "KULP", "LAZER", "PLEKSİ", "KATEGORİ"},
             {"sunta", "delik", "pvc", "paket_sayisi", "kulp", "lazer", "pleksi", "__kategori__"},
             {10, 10, 8, 12, 10, 12, 10, 12},
             {"sunta", "delik", "pvc", "paket_sayisi"}});
        return table;
    }();
    return layouts;
}

SlipFormats make_slip_formats(platform::WorkbookWriter& workbook) {
    constexpr std::uint32_t highlight = 0xFFF2CC;
    const auto base = [](double size) {
        return CellFormat().with_font("Calibri", size).with_border(BorderStyle::thin);
    };
    // Makes each look twice, without and with the highlight fill, so that a highlighted row
    // differs from a plain one by its background alone.
    const auto pair = [&](CellFormat look) {
        SlipFormats::Pair formats;
        formats.plain = workbook.add_format(look);
        formats.highlighted = workbook.add_format(look.with_fill(highlight));
        return formats;
    };
    SlipFormats formats;
    formats.heading = workbook.add_format(
        base(11).with_bold().with_fill(0xF9CB9C).with_align(HorizontalAlign::center, VerticalAlign::center));
    formats.totals = workbook.add_format(
        base(11).with_bold().with_fill(0xFCE4D6).with_align(HorizontalAlign::center, VerticalAlign::center));
    formats.sequence = pair(base(9).with_align(HorizontalAlign::center));
    formats.district = pair(base(6));
    formats.text = pair(base(11));
    formats.value = pair(base(11).with_align(HorizontalAlign::center));
    return formats;
}

// Trimming and upper-casing come first, so " yok " counts as blank just like "YOK".
bool meaningful_attribute(std::string_view value) {
    const std::string folded = platform::to_upper(platform::trim(value));
    for (std::string_view blank : {"", "-", "–", "—", "???", "YOK", "NONE", "NULL"})
        if (folded == blank) return false;
    return true;
}

// The reply holds the codes of orders without a known product, sorted and each once. Such an order
// is no error: its row is still written. Only an unknown sheet name or a failed write is.
std::expected<std::set<std::string>, std::string> write_slip_sheet(platform::SheetWriter& sheet,
                                                                   const SlipFormats& formats,
                                                                   std::string_view sheet_name,
                                                                   const std::vector<ShippingOrder>& orders,
                                                                   const ProductMap& products) {
    const auto& layouts = slip_sheet_layouts();
    const auto found = layouts.find(sheet_name);
    if (found == layouts.end()) return std::unexpected("unknown slip sheet " + std::string(sheet_name));
    const SheetLayout& layout = found->second;

    std::vector<std::string_view> headings(leading_headings.begin(), leading_headings.end());
    std::vector<double> widths(leading_widths.begin(), leading_widths.end());
    headings.insert(headings.end(), layout.headings.begin(), layout.headings.end());
    widths.insert(widths.end(), layout.widths.begin(), layout.widths.end());
    headings.insert(headings.end(), trailing_headings.begin(), trailing_headings.end());
    widths.insert(widths.end(), trailing_widths.begin(), trailing_widths.end());
    const auto column_count = static_cast<std::uint16_t>(headings.size());

    for (std::uint16_t c = 0; c < column_count; ++c)
        if (auto done = sheet.set_column_width(c, widths[c]); !done) return std::unexpected(done.error());

    // The row of the headings: 1 when a totals row takes row 0, otherwise 0. The order rows are
    // counted from it.
    const std::uint32_t h = layout.summed_keys.empty() ? 0 : 1;

    // Running sums by layout position; a summed key that the layout lacks is ignored.
    std::vector<std::optional<double>> sums(layout.keys.size());
    // A position set to 0.0 here is summed. The others stay empty, which tells a column without a
    // total from one whose total is 0.
    for (const std::string& summed : layout.summed_keys) {
        const auto at = std::find(layout.keys.begin(), layout.keys.end(), summed);
        if (at != layout.keys.end()) sums[static_cast<std::size_t>(at - layout.keys.begin())] = 0.0;
    }

    // Every row is worked out first, so the totals are known before row 0 is written and the
    // sheet can be written top to bottom.
    struct OrderRow {
        // Points into the product map or at the shared unknown product, and owns neither, so the
        // map must stay unchanged until the rows are written.
        const ProductInfo* product;
        std::vector<std::string> values;
    };
    const bool station_sheet = sheet_name != "CAK";
    std::set<std::string> missing_codes;
    std::vector<OrderRow> order_rows;
    order_rows.reserve(orders.size());
    for (const ShippingOrder& order : orders) {
        const ProductInfo* product = find_product(order, products);
        if (product == nullptr) {
            // The base code is reported when there is one, otherwise the product code.
            std::string base = platform::trim(order.base_code);
            missing_codes.insert(base.empty() ? platform::trim(order.product_code) : std::move(base));
            product = &unknown_product();
        }
        const std::string code = platform::to_upper(platform::trim(order.product_code));
        // The last letter of the product code picks the label: G gives Gold, S gives Silver, and
        // other endings leave the foot value bare.
        const std::string_view foot_label = code.ends_with('G') ? "Gold" : code.ends_with('S') ? "Silver" : "";
        OrderRow& row = order_rows.emplace_back(OrderRow{product, std::vector<std::string>(layout.keys.size())});
        for (std::size_t k = 0; k < layout.keys.size(); ++k) {
            std::string value = layout_value(layout.keys[k], order, *product, foot_label);
            // Text that is not a number still shows in its row but adds nothing to the total.
            if (sums[k] && !is_placeholder(value))
                if (const auto number = platform::parse_decimal(value)) *sums[k] += *number;
            row.values[k] = value.empty() ? "-" : std::move(value);
        }
    }

    if (h == 1) {
        for (std::uint16_t c = 0; c < column_count; ++c) {
            // For the first five columns this wraps round to a huge number, so c >= 5 has to be
            // part of the test. The trailing columns fail on k < sums.size().
            const std::size_t k = c - 5u;
            const bool summed = c >= 5 && k < sums.size() && sums[k];
            // Rounds to two places, so 7.128 becomes 713 / 100 = 7.13 and the small errors of
            // adding doubles do not show. Columns without a sum get empty text, which carries the
            // totals format across the whole row.
            const auto done = summed ? sheet.write_number(0, c, platform::round_half_away_from_zero(*sums[k] * 100) / 100,
                                                          formats.totals)
                                     : sheet.write_text(0, c, "", formats.totals);
            if (!done) return std::unexpected(done.error());
        }
    }
    for (std::uint16_t c = 0; c < column_count; ++c)
        if (auto done = sheet.write_text(h, c, headings[c], formats.heading); !done) return std::unexpected(done.error());

    for (std::size_t i = 0; i < orders.size(); ++i) {
        const ShippingOrder& order = orders[i];
        const OrderRow& computed = order_rows[i];
        // Orders of two or more pieces stand out on the station sheets; the CAK sheet stays plain.
        const bool highlight = station_sheet && order.quantity >= 2;
        const auto row = static_cast<std::uint32_t>(h + 1 + i);
        // The list reader numbers rows whose sequence cell is empty. This covers a text of blanks
        // only, which gets the order's place in the list, from 1.
        const std::string sequence =
            platform::trim(order.sequence).empty() ? std::to_string(i + 1) : order.sequence;
        std::uint16_t column = 0;
        // This and value below move one column to the right on each call, so the calls must follow
        // the order of the headings.
        const auto text = [&](const std::string& value, platform::Format format) {
            return sheet.write_text(row, column++, value, format);
        };
        const auto value = [&](const std::string& content) {
            return write_value(sheet, row, column++, content, formats.value.of(highlight));
        };
        // Once a write fails, the checks skip the rest of the row and its error is the one
        // returned.
        std::expected<void, std::string> done = text(sequence, formats.sequence.of(highlight));
        if (done) done = text(order.receiver, formats.text.of(highlight));
        if (done) done = text(order.district, formats.district.of(highlight));
        if (done) done = text(order.product_text, formats.text.of(highlight));
        if (done) done = value(computed.product->urun_ismi);
        for (std::size_t k = 0; done && k < computed.values.size(); ++k) done = value(computed.values[k]);
        if (done) done = value(normalise_shipping_code(order.shipping_code));
        if (done) done = value(std::to_string(order.quantity));
        if (!done) return std::unexpected(done.error());
    }

    sheet.freeze_panes(h + 2, 0);
    return missing_codes;
}

}  // namespace varduna::uretim
