// Heading folding and the column search of the shipping-list and product-workbook readers.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace varduna::uretim {

// Lower-cased, Turkish letters and common accents folded to ASCII, combining marks dropped, every
// character that is neither a letter nor a number turned into a space, spaces collapsed.
std::string normalise_header(std::string_view text);

// Position of the leftmost heading that one of the aliases matches: an alias written "=x" must equal
// the folded heading, any other alias needs only to be contained in it.
std::optional<std::size_t> find_shipping_column(std::span<const std::string> headings,
                                                std::span<const std::string_view> aliases);

// The same search over headings already folded with normalise_header, so that a row searched for
// several columns folds each heading once.
std::optional<std::size_t> find_folded_column(std::span<const std::string> folded_headings,
                                              std::span<const std::string_view> aliases);

}  // namespace varduna::uretim
