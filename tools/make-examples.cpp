// Writes the example shipping list and product workbook that a newcomer can run the slip on:
//   build/make-examples [folder]   (default: examples)
// giving folder/kargo_listesi.xlsx and folder/urun_bilgileri.xlsx.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/workbook_writer.hpp"

namespace {

using varduna::platform::BorderStyle;
using varduna::platform::CellFormat;
using varduna::platform::WorkbookWriter;

// A cell of an example row: text, or a number when `is_number` is set.
struct Value {
    std::string text;
    // A double holds whole numbers exactly up to 2^53, so the 11-digit shipping codes lose no
    // digit.
    double number = 0;
    bool is_number = false;
    // The constructors are implicit so that a row can be a plain brace list mixing texts and
    // numbers. The pointer must not be null.
    Value(const char* t) : text(t) {}
    // Shipping codes such as 12345678901.0 need their ".0": without it the literal is wider than
    // int and converts equally well to int and double, which is ambiguous.
    Value(double n) : number(n), is_number(true) {}
    // The literal 0 is also a null pointer constant. Without this exact match it would fit const
    // char* and double alike and not compile; the MS40 product row has such a 0.
    Value(int n) : number(n), is_number(true) {}
};

// Fills one sheet cell by cell and calls save only after every cell is accepted; the first step
// that fails ends the work with false. `heading_row` counts from 0, and `widths` holds one entry
// for each column to size, starting at the first.
bool write_example(const std::string& path, const std::string& sheet_name, const std::vector<std::vector<Value>>& rows,
                   std::uint32_t heading_row, const std::vector<double>& widths) {
    auto book = WorkbookWriter::create();
    if (!book) return false;
    auto sheet = book->add_sheet(sheet_name);
    if (!sheet) return false;
    // One format is made up front and shared by all heading cells.
    const auto heading = book->add_format(CellFormat().with_bold().with_fill(0xDDEBF7).with_border(BorderStyle::thin));
    for (std::uint16_t c = 0; c < widths.size(); ++c)
        if (!sheet->set_column_width(c, widths[c])) return false;
    for (std::uint32_t r = 0; r < rows.size(); ++r) {
        // Rows may differ in length: the title row has one cell, the rows under the headings have
        // eight.
        for (std::uint16_t c = 0; c < rows[r].size(); ++c) {
            const Value& value = rows[r][c];
            // With heading_row 2 the third row gets the heading format, and the title and blank
            // rows above it keep the default one.
            const auto format = r == heading_row ? heading : varduna::platform::Format{};
            // The kind of the value decides the kind of cell. "012345678902" goes in as text and
            // keeps its leading zero, which a number would drop.
            const auto done = value.is_number ? sheet->write_number(r, c, value.number, format)
                                              : sheet->write_text(r, c, value.text, format);
            if (!done) {
                std::fprintf(stderr, "%s: %s\n", path.c_str(), done.error().c_str());
                return false;
            }
        }
    }
    if (auto saved = book->save(path); !saved) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), saved.error().c_str());
        return false;
    }
    // Paths go to standard output and errors to standard error, so the normal output names just
    // the files that were saved.
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : "examples";
    std::error_code error;
    // The overload with an error code does not throw, and a folder that already exists is no
    // error, so the tool can run again on the same folder.
    std::filesystem::create_directories(folder, error);

    // Title rows above the headings, a stock code with colour endings, a product whose code carries
    // its quantity ("X2"), a repeated row, an unknown product and an order without a shipping code.
    const std::vector<std::vector<Value>> list = {
        {"Günlük Kargo Listesi"},
        {""},
        {"Sıra", "Alıcı", "Ürün Adı", "İlçe", "Stok Kodu", "Adet", "P", "Kargo Kodu"},
        {1, "Ayşe Yılmaz", "TSA15 Orta Sehpa Ceviz", "Kadıköy", "TSA15ATG", 1, 1, 12345678901.0},
        {2, "Mehmet Demir", "TVR18 Gardırop Beyaz", "Üsküdar", "TVR18BS", 1, 3, "012345678902"},
        {3, "Zeynep Kaya", "KA05 Kitaplık", "Şişli", "KA05", 2, 2, 12345678903.0},
        {4, "Ali Çelik", "TDA12 TV Ünitesi", "Beşiktaş", "TDA12AG", 1, 2, 12345678904.0},
        {5, "Ali Çelik", "TDA12 TV Ünitesi", "Beşiktaş", "TDA12AG", 1, 2, 12345678904.0},
        {6, "Elif Şahin", "MS40 Çalışma Masası", "Çankaya", "MS40T", 1, 1, 12345678906.0},
        {7, "Hasan Öztürk", "DA12 Dolap", "Bornova", "DA12", 3, 2, ""},
        {8, "Fatma Arslan", "ZY99 Yeni Model Raf", "Nilüfer", "ZY99", 1, 1, 12345678908.0},
    };
    // ZY99 from the list has no row here, which makes it the unknown product, and TSA15 stands
    // without the ending it has in TSA15ATG. Kapak Adedi appears as 5, as 0 and as a dash, so one
    // column mixes numbers and text.
    const std::vector<std::vector<Value>> products = {
        {"Ürün Kodu", "Ürün İsmi", "Kulp Deliği", "Kulp", "Ayak", "Pleksi", "Lazer", "Kapak Adedi", "Açıklama",
         "Sunta", "Delik", "PVC"},
        {"TSA15", "Orta Sehpa", "Var", "Krom Kulp", "Metal", "-", "Desen", "-", "Ceviz kaplama", 1.25, 8, 4.5},
        {"TVR18", "Gardırop", "Var", "Uzun Kulp", "-", "Şeffaf", "-", 5, "İki bölmeli", 6.75, 24, 18},
        {"KA05", "Kitaplık", "-", "-", "Plastik", "-", "-", "-", "", 2.5, 12, 7.25},
        {"TDA12", "TV Ünitesi", "Var", "Krom Kulp", "Metal", "Füme", "Desen", "-", "", 3, 16, 9.5},
        {"MS40", "Çalışma Masası", "-", "-", "Metal", "-", "-", 0, "", 2, 10, 6},
        {"DA12", "Dolap", "Var", "Gömme Kulp", "-", "-", "-", "-", "", 4.5, 20, 12},
    };
    // The headings are row 2 in the list, below the title and the blank row, and row 0 in the
    // products. The widths match the 8 and 12 headings. If the first workbook fails, && skips the
    // second and the exit status is 1.
    const bool ok = write_example((folder / "kargo_listesi.xlsx").string(), "Kargo", list, 2,
                                  {6, 18, 30, 12, 12, 6, 4, 16}) &&
                    write_example((folder / "urun_bilgileri.xlsx").string(), "Urunler", products, 0,
                                  {12, 18, 12, 14, 10, 10, 10, 12, 18, 8, 8, 8});
    return ok ? 0 : 1;
}
