// Product names, families, colours and package groups of the report lists, from a row's product
// text and the product workbook's attributes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rapor/file_summary.hpp"
#include "uretim/product_workbook.hpp"

namespace varduna::rapor {

// The text up to the first white space after leading white space; none for a blank text.
std::optional<std::string_view> first_word(std::string_view text);

// Capital letters then digits at the start of the upper-cased first word ("TSA12BTG" -> "TSA12").
std::optional<std::string> model_code(std::string_view product_text);

// What follows the model code in the upper-cased first word, trimmed ("TSA12BTG" -> "BTG").
std::optional<std::string> variant_code(std::string_view product_text);

// The colour words of one of the 23 known variant codes, "Diğer" for any other.
std::string variant_colour_name(std::string_view code);

// "TDA", "TSA", "TVR", "KA" or "DA" at the start of the whole text, with up to two digits after it.
std::optional<std::string> product_family(std::string_view product_text);

std::string_view leading_digits(std::string_view text, std::size_t limit);

// False for blank, "-", "0", "YOK", "???", "NONE" and "NULL" in any case, true otherwise.
bool attribute_is_set(std::string_view value);

// The value trimmed, "," read as ".", parsed as a whole.
std::optional<double> attribute_number(std::string_view value);

void add_group_entry(GroupMap& map, const std::string& display_name, std::uint32_t package_count);

// Adds one counted row to the package groups of its product, when the product map knows it.
void add_package_groups(ProductionFileSummary& summary, const uretim::ProductMap& products,
                        std::string_view product_text, const std::string& display_name,
                        std::uint32_t package_count);

}  // namespace varduna::rapor
