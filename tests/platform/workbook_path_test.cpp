// A workbook path with a NUL byte names no file: the system would read it only up to that byte,
// so the reader refuses it, and every command that reads a workbook gives its own message.
#include "platform/workbook.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "fakes/bridge_call.hpp"
#include "uretim/slip_fixtures.hpp"

namespace varduna::platform {
namespace {

namespace fs = std::filesystem;
using uretim::testing::FixtureRows;
using uretim::testing::TempFolder;
using uretim::testing::write_workbook;

// The length 16 covers the NUL and the 15 characters after it; without it the string would end at
// the NUL and be empty.
const std::string behind_nul = std::string("\0.does-not-exist", 16);

TEST(WorkbookPath, WithANulByteNamesNoFile) {
    TempFolder folder;
    const std::string book = folder / "kitap.xlsx";
    write_workbook(book, FixtureRows{{"Kod"}, {"A-1"}});
    // The plain path opens, so the refusal below is due to the added bytes. Cut at the NUL, the
    // second path would name this same readable file.
    ASSERT_TRUE(Workbook::open(book).has_value());
    const auto opened = Workbook::open(book + behind_nul);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), "cannot read the workbook file: Invalid argument");
}

TEST(WorkbookPath, WithANulByteIsRefusedByTheCommandsThatReadWorkbooks) {
    TempFolder folder;
    const std::string list = folder / "kargo.xlsx";
    const std::string products = folder / "urun_bilgileri.xlsx";
    write_workbook(list, FixtureRows{{"Alıcı", "Ürün Adı", "İlçe", "Kargo Kodu", "Adet"}, {"Ali", "TSA01 Sehpa", "Kadıköy", "K123", 1}});
    // The product list is sound in the first call, so the error must come from the cargo list.
    write_workbook(products, FixtureRows{{"Ürün Kodu", "Ürün İsmi"}, {"TSA01", "Sehpa"}});
    const std::string history = folder / "gecmis";
    fs::create_directory(history);

    const std::string slip = test::rejection(
        test::invoke("uretim_fisi_olustur", {{"kargoDosya", list + behind_nul}, {"urunDosya", products}, {"gecmisDizin", history}}));
    // The message repeats the path whole, with the NUL and the bytes behind it.
    EXPECT_EQ(slip, "Kargo listesi okunamadi.\nDosya: " + list + behind_nul +
                        "\nDetay: Kargo dosyasi acilamadi: cannot read the workbook file: Invalid argument");
    // A refused call must leave nothing in the history folder.
    EXPECT_TRUE(fs::is_empty(history));

    // Now the folder is good and the product list carries the NUL. The folder is still empty, yet
    // the call is rejected because of the product list.
    const std::string report = test::rejection(
        test::invoke("uretim_raporu_oku_klasor", {{"kaynakKlasor", history}, {"urunBilgileri", products + behind_nul}}));
    EXPECT_EQ(report, "Urun bilgileri dosyasi okunamadi.\nDosya: " + products + behind_nul +
                          "\nDetay: urun_bilgileri.xlsx acilamadi: cannot read the workbook file: Invalid argument");
}

}  // namespace
}  // namespace varduna::platform
