// The page's files built into the executable. Defined by the generated table
// (generated/page_assets.cpp), which only the varduna executable and the test server link.
#pragma once

#include "shell/asset_table.hpp"

namespace varduna::shell {

AssetTable embedded_page_assets();

}  // namespace varduna::shell
