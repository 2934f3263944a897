// Label printing and preview on Windows, end to end against the PowerShell stand-in: whatever form
// of a Windows path the page sends, the scripts get the plain full path.
#include <gtest/gtest.h>

#include "platform/canonical_path.hpp"
#include "sevk/label_preview.hpp"
#include "sevk/label_print.hpp"
#include "windows/stand_in_powershell.hpp"

namespace varduna::sevk {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// PowerShell takes the curly quotes U+2018 and U+2019 for single quotes too, so this name holds
// each character that could end a quoted string early. The expected scripts come from the same
// script functions as the real ones, so these tests check which path and printer reach them, not
// the quoting itself.
const std::string printer = "Kat 2 'Etiket' \u2019Yazıcısı\u2018";

// A label folder named with an apostrophe and Turkish letters in a temporary folder and, when the
// test step gives one, on the UNC share: the plain full path of each.
class LabelFolders {
public:
    // The local folder goes in first and is there with or without a share, so plain() is never
    // empty and its front() is local.
    LabelFolders() {
        plain_.push_back(platform::to_text(local_.path() / platform::to_fs_path("it's Çizelge")));
        if (const auto share = test::unc_share()) {
            on_share_.emplace(platform::to_fs_path(*share));
            plain_.push_back(platform::to_text(on_share_->path() / platform::to_fs_path("it's Çizelge")));
        }
        for (const std::string& folder : plain_) fs::create_directories(platform::to_fs_path(folder));
    }
    const std::vector<std::string>& plain() const { return plain_; }

private:
    // These two own the folders on disk and plain_ holds only their texts, so a path is good only
    // while this object lives.
    test_support::TempFolder local_;
    std::optional<test::ScopedFolder> on_share_;
    std::vector<std::string> plain_;
};

TEST(WindowsLabelPrint, AListIsPrintedFromItsPlainPath) {
    test::StandInPowerShell stand_in;
    const LabelFolders folders;
    // One answer serves every call, since the last answer repeats once the list runs out. Its line
    // end must be gone from the result.
    stand_in.answer({{"stdout", "3/3 etiket yazıcı kuyruğuna gönderildi\r\n"}});
    for (const std::string& folder : folders.plain()) {
        const std::string list = folder + "\\labels.json";
        test::write_text(platform::to_fs_path(list), "[]");
        for (const std::string& form : test::path_forms(folder)) {
            const auto printed = print_labels(printer, form);
            ASSERT_TRUE(printed.has_value()) << form << ": " << printed.error();
            EXPECT_EQ(*printed, "3/3 etiket yazıcı kuyruğuna gönderildi");
            // The log grows over all forms and folders, so only the last call belongs to this
            // form.
            const auto calls = stand_in.calls();
            ASSERT_FALSE(calls.empty()) << form;
            EXPECT_EQ(calls.back()["argv"],
                      json({"-NoProfile", "-Command", direct_label_print_script(list, printer)}))
                << form;
        }
    }
}

TEST(WindowsLabelPrint, DocumentsArePrintedInOrderFromTheirPlainPaths) {
    const LabelFolders folders;
    for (const std::string& folder : folders.plain()) {
        for (const char* name : {"b.docx", "it's ç.docx", "a.docx", "notlar.txt"}) {
            test::write_text(platform::to_fs_path(folder + "\\" + name));
        }
        for (const std::string& form : test::path_forms(folder)) {
            test::StandInPowerShell stand_in;
            stand_in.answers({{{"stdout", "PRINT_SENT\r\n"}}, {{"exit_code", 1}, {"stderr", "Word açılamadı\r\n"}},
                              {{"stdout", "PRINT_SENT\r\n"}}});
            const auto printed = print_labels(printer, form);
            ASSERT_TRUE(printed.has_value()) << form << ": " << printed.error();
            EXPECT_EQ(*printed, "2/3 etiket yazdırıldı\n1 hata:\n  b.docx: Word açılamadı");
            const auto calls = stand_in.calls();
            ASSERT_EQ(calls.size(), 3u) << form;
            const char* order[] = {"a.docx", "b.docx", "it's ç.docx"};
            for (std::size_t i = 0; i < 3; ++i) {
                EXPECT_EQ(calls[i]["argv"].back(), word_label_print_script(printer, folder + "\\" + order[i])) << form;
            }
        }
    }
}

TEST(WindowsLabelPreview, ThePictureLiesBesideThePlainDocument) {
    test::StandInPowerShell stand_in;
    const LabelFolders folders;
    for (const std::string& folder : folders.plain()) {
        const std::string document = folder + "\\it's Çizelge.docx";
        const std::string picture = folder + "\\it's Çizelge.png";
        test::write_text(platform::to_fs_path(document));
        // A folder must lead to the one document in it, so the forms of both are tried and give
        // the same picture.
        std::vector<std::string> paths = test::path_forms(folder);
        for (std::string& form : test::path_forms(document)) paths.push_back(std::move(form));
        for (const std::string& path : paths) {
            const auto previewed = preview_label(path);
            ASSERT_TRUE(previewed.has_value()) << path << ": " << previewed.error();
            EXPECT_EQ(*previewed, picture) << path;
            const auto calls = stand_in.calls();
            ASSERT_FALSE(calls.empty()) << path;
            EXPECT_EQ(calls.back()["argv"],
                      json({"-NoProfile", "-Command", label_preview_script(document, picture)}))
                << path;
        }
    }
}

TEST(WindowsLabels, FailuresOfTheChildAreReported) {
    test::StandInPowerShell stand_in;
    const LabelFolders folders;
    const std::string folder = folders.plain().front();
    const std::string document = folder + "\\etiket.docx";
    test::write_text(platform::to_fs_path(document));

    stand_in.answer({{"exit_code", 1}, {"stderr", "Word bulunamadı.\r\n"}});
    // The preview keeps the child's line end, while the print summary below trims it.
    EXPECT_EQ(preview_label(document).error(), "PNG dönüşümü başarısız: Word bulunamadı.\r\n");
    EXPECT_EQ(print_labels(printer, document).error(), "0/1 etiket yazdırıldı\n1 hata:\n  etiket.docx: Word bulunamadı.");
    // With no error text the exit code is reported, as a signed 32-bit number: 0xC0000005 is
    // 3221225477, less 4294967296 gives -1073741819.
    stand_in.answer({{"exit_code", 0xC0000005u}});
    EXPECT_EQ(print_labels(printer, document).error(),
              "0/1 etiket yazdırıldı\n1 hata:\n  etiket.docx: PowerShell yazdırma komutu başarısız oldu (çıkış kodu: "
              "Some(-1073741819))");

    // When PowerShell cannot be started, printing returns that error itself instead of a 0/1
    // summary. System error 2 is "file not found".
    stand_in.make_unavailable();
    for (const auto& failure : {preview_label(document), print_labels(printer, document)}) {
        ASSERT_FALSE(failure.has_value());
        EXPECT_TRUE(failure.error().starts_with("PowerShell")) << failure.error();
        EXPECT_TRUE(failure.error().ends_with(" (os error 2)")) << failure.error();
    }
}

}  // namespace
}  // namespace varduna::sevk
