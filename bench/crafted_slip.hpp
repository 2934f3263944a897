// Slip workbooks of a few kilobytes that the workbook reader inflates to hundreds of megabytes, each
// within what one workbook may cost: the shapes a folder report meets when someone crafts its
// input, written part by part so that the deflate ratio, not a spreadsheet program, sets their size.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include <unistd.h>

#include "crafted_package.hpp"

namespace varduna::bench {

enum class CraftedSlip {
    // One 1 MiB shared string that 250 cells of "Paketleme" and 250 of "CAK" each take a copy of.
    shared_string_copies,
    // One 200 MiB shared string, taken once by each sheet: the table and both copies are held.
    long_shared_string,
    // "Paketleme" as one dense block of 16,384 x 600 number cells, some 10 million cells.
    dense_cells,
};

inline std::string_view crafted_slip_name(CraftedSlip shape) {
    switch (shape) {
        case CraftedSlip::shared_string_copies: return "shared_string_copies";
        case CraftedSlip::long_shared_string: return "long_shared_string";
        case CraftedSlip::dense_cells: return "dense_cells";
    }
    return "?";
}

// The smallest slip package the reader takes: the sheets "Paketleme" and "CAK" with these worksheet
// parts, and this shared string table.
inline PackageParts slip_package(std::string packing_sheet, std::string cutting_sheet, std::string shared_strings) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const std::string rels = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    return {
        {"[Content_Types].xml",
         R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)"},
        {"_rels/.rels", rels + R"(<Relationship Id="rId1" Type=")" + rel + R"(officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
         R"(<sheet name="Paketleme" sheetId="1" r:id="rId1"/><sheet name="CAK" sheetId="2" r:id="rId2"/>)"
         R"(</sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         rels + R"(<Relationship Id="rId1" Type=")" + rel + R"(worksheet" Target="worksheets/sheet1.xml"/>)" +
             R"(<Relationship Id="rId2" Type=")" + rel + R"(worksheet" Target="worksheets/sheet2.xml"/>)" +
             R"(<Relationship Id="rId3" Type=")" + rel + R"(sharedStrings" Target="sharedStrings.xml"/>)" + "</Relationships>"},
        {"xl/worksheets/sheet1.xml", std::move(packing_sheet)},
        {"xl/worksheets/sheet2.xml", std::move(cutting_sheet)},
        {"xl/sharedStrings.xml", std::move(shared_strings)},
    };
}

namespace crafted_detail {

inline std::string sheet(const std::string& rows) {
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
           rows + "</sheetData></worksheet>";
}

inline std::string shared_strings(const std::string& long_text) {
    std::string items = "<si><t>" + long_text + "</t></si>";
    for (const char* text : {"Ürün Açıklaması", "Ürün İsmi", "Adet", "Kargo Kodu", "Sunta", "PVC", "Paket Sayısı", "TSA12BTG Tv Ünitesi"})
        items += std::string("<si><t>") + text + "</t></si>";
    return R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
           R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + items + "</sst>";
}

// Shared string items, after the long one at 0.
constexpr int description = 1, product = 2, quantity = 3, cargo = 4, sunta = 5, pvc = 6, packages = 7, order = 8;

inline std::string text_cell(int item) { return R"(<c t="s"><v>)" + std::to_string(item) + "</v></c>"; }

// "Paketleme": headings in A to D, then `orders` rows of one real order each, the long string in
// column D ("Kargo Kodu", which the report does not read) of the first `copies` of them.
inline std::string packing_rows(int orders, int copies) {
    std::string rows = "<row>" + text_cell(description) + text_cell(product) + text_cell(quantity) + text_cell(cargo) + "</row>";
    for (int i = 0; i < orders; ++i)
        rows += "<row>" + text_cell(order) + text_cell(product) + "<c><v>1</v></c>" + (i < copies ? text_cell(0) : "") + "</row>";
    return rows;
}

// "CAK": headings, then `rows` rows of sums whose column D (no heading) holds the long string.
inline std::string cutting_rows(int rows_with_copy) {
    std::string rows = "<row>" + text_cell(sunta) + text_cell(pvc) + text_cell(packages) + "</row>";
    for (int i = 0; i < rows_with_copy; ++i) rows += "<row><c><v>0.5</v></c><c><v>2</v></c><c><v>1</v></c>" + text_cell(0) + "</row>";
    return rows;
}

inline std::string dense_packing_rows() {
    std::string rows = "<row>" + text_cell(description) + text_cell(product) + text_cell(quantity) + "</row>";
    std::string row = "<row>";
    for (int c = 0; c < 16'384; ++c) row += "<c><v>1</v></c>";
    row += "</row>";
    rows.reserve(rows.size() + row.size() * 600);
    for (int r = 0; r < 600; ++r) rows += row;
    return rows;
}

inline PackageParts parts(CraftedSlip shape) {
    std::string long_text, packing, cutting;
    switch (shape) {
        case CraftedSlip::shared_string_copies:
            long_text.assign(std::size_t{1} << 20, 'x');
            packing = packing_rows(250, 250);
            cutting = cutting_rows(250);
            break;
        case CraftedSlip::long_shared_string:
            long_text.assign(std::size_t{200} << 20, 'x');
            packing = packing_rows(1, 1);
            cutting = cutting_rows(1);
            break;
        case CraftedSlip::dense_cells:
            long_text = "x";
            packing = dense_packing_rows();
            cutting = cutting_rows(1);
            break;
    }
    return slip_package(sheet(packing), sheet(cutting), shared_strings(long_text));
}

}  // namespace crafted_detail

// A folder of `copies` slips of one shape, one a day from 2024-01-01 (uretim_YYYYMMDD.xlsx); made
// once under the temporary folder and reused.
inline std::filesystem::path crafted_slip_folder(CraftedSlip shape, int copies) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() /
                            ("varduna-bench-crafted-" + std::string(crafted_slip_name(shape)) + "-" + std::to_string(copies));
    const auto slip_name = [](int day) { return "uretim_202401" + std::string(day < 10 ? "0" : "") + std::to_string(day) + ".xlsx"; };
    if (fs::exists(folder / slip_name(copies))) return folder;
    fs::create_directories(folder);
    const fs::path first = folder / slip_name(1);
    if (!fs::exists(first)) {
        const fs::path partial = folder / ("partial-" + std::to_string(::getpid()));
        write_deflated_package(partial, crafted_detail::parts(shape));
        fs::rename(partial, first);
    }
    for (int day = 2; day <= copies; ++day) fs::copy_file(first, folder / slip_name(day), fs::copy_options::overwrite_existing);
    return folder;
}

}  // namespace varduna::bench
