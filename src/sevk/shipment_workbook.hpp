// The shipment workbook: every merged supplier row under its order number, with the amount and
// package formulas per row and the totals and headings in row 1.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exclusive_file.hpp"

namespace varduna::sevk {

// One merged supplier-order workbook: its order number and its data rows (trimmed cell texts by
// column position).
struct SupplierOrder {
    std::string order_number;
    std::vector<std::vector<std::string>> rows;
};

// The numbers a supplier row yields: quantity (position 6) and package count (position 14) are the
// parsed value when above 1, else 1; the price (position 8) is the parsed value, else 0.
double shipment_quantity(std::string_view text);
double shipment_price(std::string_view text);

// Writes the workbook of the orders (at least one) as a new file under the first path of `paths`
// that nothing holds, and returns that path; "Dosya kaydedilemedi: {} - {}" when the file cannot
// be saved.
std::expected<std::string, std::string> write_shipment_workbook(const std::vector<SupplierOrder>& orders,
                                                                const platform::PathSequence& paths);

}  // namespace varduna::sevk
