// One station sheet of the production slip: widths, headings, one row per order, the "CAK" totals
// row and frozen top rows.
#pragma once

#include <expected>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workbook_writer.hpp"
#include "uretim/product_workbook.hpp"
#include "uretim/shipping_list.hpp"

namespace varduna::uretim {

struct SheetLayout {
    std::string name;
    std::vector<std::string> headings;
    std::vector<std::string> keys;  // a ProductInfo field name, "paket_sayisi" or "__kategori__"
    std::vector<double> widths;
    std::vector<std::string> summed_keys;
};

// The five station layouts, by sheet name.
const std::map<std::string, SheetLayout, std::less<>>& slip_sheet_layouts();

// The slip's cell formats, built once per workbook and shared by its five sheets.
struct SlipFormats {
    platform::Format heading, totals;
    struct Pair {
        platform::Format plain, highlighted;
        platform::Format of(bool highlight) const { return highlight ? highlighted : plain; }
    };
    Pair sequence, district, text, value;
};
SlipFormats make_slip_formats(platform::WorkbookWriter& workbook);

// A value other than empty, a dash, "???", "YOK", "NONE" or "NULL" (trimmed, upper-cased).
bool meaningful_attribute(std::string_view value);

// Fills the new, named sheet; returns the product keys that the product map lacks, or the writer's
// error text.
std::expected<std::set<std::string>, std::string> write_slip_sheet(platform::SheetWriter& sheet,
                                                                   const SlipFormats& formats,
                                                                   std::string_view sheet_name,
                                                                   const std::vector<ShippingOrder>& orders,
                                                                   const ProductMap& products);

}  // namespace varduna::uretim
