// The day's shipping list: heading row and columns found through alias lists, one order per row,
// repeated rows dropped.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace varduna::uretim {

struct ShippingOrder {
    std::string sequence;
    std::string receiver;
    std::string product_text;
    std::string product_code;
    std::string base_code;
    std::string district;
    std::string package_count;
    std::string shipping_code;
    std::int32_t quantity = 1;
    bool operator==(const ShippingOrder&) const = default;
};

// Reads the first sheet of the workbook at `path` (as the page sent it): the orders in row order,
// possibly none, or one message text.
std::expected<std::vector<ShippingOrder>, std::string> read_shipping_list(std::string_view path);

// Texts as a list literal for the missing-headings message: ["a", "b\\t"], escapes as a debug print;
// each text cut and a long list ended as messages quote them.
std::string quoted_list(const std::vector<std::string>& texts);

}  // namespace varduna::uretim
