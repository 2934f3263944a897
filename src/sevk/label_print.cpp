/*
 * Prints labels on a Windows printer by building PowerShell scripts, running them in child
 * processes and turning the exit state and output into a result text or an error message.
 * print_labels chooses the route: a JSON list goes to one child that draws every page with
 * System.Drawing, and other paths go to Word with one child per document. A JSON list first passes
 * through RowSizeCheck, which streams it and keeps just the current and previous record, so an
 * oversized row stops the job before a page is queued. Both routes read the child's exit state for
 * success and fall back on its error and standard output for the reason.
 */
#include "sevk/label_print.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/canonical_path.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/powershell_output.hpp"
#include "platform/text.hpp"
#include "sevk/label_record.hpp"
#include "sevk/powershell.hpp"

namespace varduna::sevk {

namespace {

// A row of the list whose labels pass `max_labels_per_row`.
struct OversizedRow {
    std::string stok;
    // Kept as text because it is only quoted in the refusal message, never calculated with.
    std::string packages;
};

// Walks a label list record by record without holding it, and stops at the first row that asks for
// too many labels. A row's labels stand one after the other: every copy of package 1, of package 2,
// and so on, all with the same texts but for the package number. A list whose first label is a test
// label prints that label alone; a list that does not parse is left to the print script to report.
class RowSizeCheck : public nlohmann::json_sax<nlohmann::json> {
public:
    // Stays empty when no row passes the limit, and also when the walk ends early on a test label
    // or a parse error, so an empty value means "go on to the script".
    std::optional<OversizedRow> oversized;

    // Returning true keeps the parser going. Nulls and numbers leave the record untouched, so a
    // numeric "sn" is compared as an empty text.
    bool null() override { return true; }
    bool boolean(bool value) override {
        // The depth test keeps a "test" key inside a nested object from marking the whole label as
        // a test.
        if (in_record() && key_ == "test") record_.test = value;
        return true;
    }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool string(string_t& value) override {
        if (!in_record()) return true;
        if (key_ == "paket") {
            // The search runs from the end, so the last separator counts. For "2 / 3" it is found
            // at index 1, and the text from index 4 is "3". Dropping the package number makes
            // packages 1, 2 and 3 of one row compare equal, which is what lets count_record add
            // them up.
            const auto slash = value.rfind(" / ");
            record_.paket = slash == std::string::npos ? value : value.substr(slash + 3);  // the package count
        } else if (key_ == "ean") record_.ean = std::move(value);
        else if (key_ == "sn") record_.sn = std::move(value);
        else if (key_ == "code") record_.code = std::move(value);
        else if (key_ == "name") record_.name = std::move(value);
        else if (key_ == "stok") record_.stok = std::move(value);
        return true;
    }
    bool key(string_t& value) override {
        // The parser reports a key before its value, so the name is held here until the value
        // callback asks for it.
        key_ = std::move(value);
        return true;
    }
    bool start_object(std::size_t) override {
        // A fresh record is needed for each list element: count_record moves the last one away,
        // and a flag or text left over from it would pass for a value of the next label when that
        // key is absent.
        if (depth_ == 1 && in_list_) record_ = {};
        ++depth_;
        return true;
    }
    bool end_object() override {
        --depth_;
        // The depth is lowered first, so 1 here means that the object just closed was a direct
        // element of the list. Closing a deeper object just continues the walk, as does closing a
        // root object, which never sets in_list_.
        return depth_ != 1 || !in_list_ || count_record();
    }
    bool start_array(std::size_t) override {
        // Only an array at the root makes a list. Arrays inside a record raise the depth like
        // objects do, which hides their values from in_record.
        if (depth_ == 0) in_list_ = true;
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        return true;
    }
    // Returning false ends the parse without an exception, and `oversized` is still empty at this
    // point because finding a row would already have stopped the walk.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Depth 0 is outside the document's root, 1 is inside the list and 2 is inside one of its
    // elements.
    bool in_record() const { return in_list_ && depth_ == 2; }

    // False ends the walk: the verdict is in.
    bool count_record() {
        // Only the first record can take this exit. It leaves `oversized` empty, so a long list
        // behind a leading test label is accepted, in step with the script that cuts such a list
        // to one label.
        if (!seen_any_ && record_.test) return false;
        // Equal neighbours lengthen the run and a different record restarts it at 1. Two copies of
        // three packages arrive as 1/3, 1/3, 2/3, 2/3, 3/3, 3/3, all reduced to "3", so the run
        // reaches 6. With the limit at 10,000, a run of exactly 10,000 passes and the next equal
        // label is refused.
        run_ = seen_any_ && record_ == previous_ ? run_ + 1 : 1;
        seen_any_ = true;
        if (run_ > max_labels_per_row) {
            oversized = OversizedRow{record_.stok, record_.paket};
            return false;
        }
        // This comes after the limit check because the report above still reads record_.
        previous_ = std::move(record_);
        return true;
    }

    LabelRecord record_, previous_;  // `paket` holds the package count only
    std::string key_;
    // Open objects and arrays around the current position, counted together.
    std::size_t depth_ = 0;
    bool in_list_ = false;
    bool seen_any_ = false;
    std::uint64_t run_ = 0;
};

std::optional<OversizedRow> oversized_row(std::string_view list_path) {
    std::ifstream list(platform::to_fs_path(list_path), std::ios::binary);
    // A list that cannot be opened gives no verdict here; the child then tries to read it and
    // reports the failure.
    if (!list) return std::nullopt;
    RowSizeCheck check;
    // The return value is of no use: it is false for a broken list and equally false when the
    // check stopped on purpose, so only `oversized` tells them apart.
    nlohmann::json::sax_parse(list, &check);
    return check.oversized;
}

}  // namespace

// PaperSize counts in hundredths of an inch, so 219 x 144 is 55.6 x 36.6 mm, while drawing is in
// millimetres: the frame spans 1.0 to 54.7 across, and the text areas stay inside it at 2.0 to
// 53.7. PrintPage fires once per page and draws one label. Its counter must be script-scoped,
// because a plain variable raised in the handler would be local and lost by the next page. With
// three labels the counter becomes 1, 2, 3 and HasMorePages true, true, false.
std::string direct_label_print_script(std::string_view list_path, std::string_view printer) {
    const std::string quoted_printer = single_quoted(printer);
    // 'Stop' makes a failed cmdlet end the script instead of letting it run on to Print. The cut
    // to a leading test label must stay in agreement with RowSizeCheck: if the script printed the
    // whole list, rows the check never counted would reach the printer.
    return std::string(platform::powershell_utf8_output) +
           "$ErrorActionPreference = 'Stop'\n"
           "Add-Type -AssemblyName System.Drawing\n"
           // Windows PowerShell's ConvertFrom-Json emits a JSON array as one object: take it whole,
           // then as an array (a single object becomes a list of one).
           "$parsed = Get-Content -LiteralPath " + single_quoted(list_path) +
           " -Raw -Encoding UTF8 | ConvertFrom-Json\n"
           "$labels = @($parsed)\n"
           "if ($labels.Count -eq 0) { throw 'Yazdırılacak barkod etiketi yok.' }\n"
           "if ($labels[0].test -eq $true) { $labels = @($labels[0]) }\n"
           "$script:pageIndex = 0\n"
           "$document = New-Object System.Drawing.Printing.PrintDocument\n"
           "$document.DocumentName = 'Varduna Barkod'\n"
           "$document.PrinterSettings.PrinterName = " + quoted_printer + "\n"
           "if (-not $document.PrinterSettings.IsValid) {\n"
           "    throw ('Yazıcı bulunamadı veya kullanılamıyor: ' + " + quoted_printer + ")\n"
           "}\n"
           "$document.DefaultPageSettings.PaperSize = New-Object System.Drawing.Printing.PaperSize('Varduna Barkod', 219, 144)\n"
           "$document.DefaultPageSettings.Landscape = $false\n"
           "$document.DefaultPageSettings.Margins = New-Object System.Drawing.Printing.Margins(0, 0, 0, 0)\n"
           "$document.OriginAtMargins = $false\n"
           "$lines = @(\n"
           "    @{ Field = 'ean'; Prefix = ''; Font = 'IDAHC39M Code 39 Barcode'; Size = 12; Style = 'Bold'; Top = 1.6; Height = 5.5; Near = $false },\n"
           "    @{ Field = 'paket'; Prefix = ''; Font = 'Arial'; Size = 12; Style = 'Bold'; Top = 6.9; Height = 5.6; Near = $false },\n"
           "    @{ Field = 'sn'; Prefix = 'SIPARIS NO: '; Font = 'Arial'; Size = 11; Style = 'Bold'; Top = 12.4; Height = 5.1; Near = $false },\n"
           "    @{ Field = 'code'; Prefix = ''; Font = 'Arial'; Size = 10; Style = 'Regular'; Top = 17.4; Height = 4.8; Near = $false },\n"
           "    @{ Field = 'name'; Prefix = ''; Font = 'Arial'; Size = 8.8; Style = 'Regular'; Top = 22.0; Height = 7.0; Near = $true },\n"
           "    @{ Field = 'stok'; Prefix = ''; Font = 'Arial'; Size = 10.5; Style = 'Bold'; Top = 29.2; Height = 5.1; Near = $false }\n"
           ")\n"
           "$document.add_PrintPage({\n"
           "    param($sender, $e)\n"
           "    $label = $labels[$script:pageIndex]\n"
           "    $graphics = $e.Graphics\n"
           "    $graphics.PageUnit = [System.Drawing.GraphicsUnit]::Millimeter\n"
           "    $graphics.SmoothingMode = [System.Drawing.Drawing2D.SmoothingMode]::HighQuality\n"
           "    $graphics.TextRenderingHint = [System.Drawing.Text.TextRenderingHint]::SingleBitPerPixelGridFit\n"
           "    $pen = New-Object System.Drawing.Pen([System.Drawing.Color]::Black, 0.25)\n"
           "    $brush = [System.Drawing.Brushes]::Black\n"
           "    $centred = New-Object System.Drawing.StringFormat\n"
           "    $centred.Alignment = [System.Drawing.StringAlignment]::Center\n"
           "    $centred.LineAlignment = [System.Drawing.StringAlignment]::Center\n"
           "    $topCentred = New-Object System.Drawing.StringFormat\n"
           "    $topCentred.Alignment = [System.Drawing.StringAlignment]::Center\n"
           "    $topCentred.LineAlignment = [System.Drawing.StringAlignment]::Near\n"
           "    $graphics.DrawRectangle($pen, 1.0, 1.0, 53.7, 34.6)\n"
           "    foreach ($line in $lines) {\n"
           "        $font = New-Object System.Drawing.Font($line.Font, [single]$line.Size, [System.Drawing.FontStyle]$line.Style, [System.Drawing.GraphicsUnit]::Point)\n"
           "        $format = if ($line.Near) { $topCentred } else { $centred }\n"
           "        $area = New-Object System.Drawing.RectangleF(2.0, $line.Top, 51.7, $line.Height)\n"
           "        $graphics.DrawString($line.Prefix + [string]$label.($line.Field), $font, $brush, $area, $format)\n"
           "        $font.Dispose()\n"
           "    }\n"
           "    $pen.Dispose()\n"
           "    $centred.Dispose()\n"
           "    $topCentred.Dispose()\n"
           "    $script:pageIndex++\n"
           "    $e.HasMorePages = $script:pageIndex -lt $labels.Count\n"
           "})\n"
           "$document.Print()\n"
           "$count = $labels.Count\n"
           "$document.Dispose()\n"
           "Write-Output ('{0}/{0} etiket yazıcı kuyruğuna gönderildi' -f $count)\n";
}

// The document is opened read-only and without a conversion prompt, since nobody sees the hidden
// Word. PrintOut runs in the foreground, and the wait on BackgroundPrintingStatus keeps Word from
// quitting while a job is still being handed over. The finally block runs even after `exit 1`.
// Both variables start as null so that it touches only what was created, and Close and Quit each
// have their own try so that a failure in one does not keep the other object from being released.
std::string word_label_print_script(std::string_view printer, std::string_view document_path) {
    return std::string(platform::powershell_utf8_output) +
           "$ErrorActionPreference = 'Stop'\n"
           "$word = $null\n"
           "$document = $null\n"
           "try {\n"
           "    $word = New-Object -ComObject Word.Application\n"
           "    $word.Visible = $false\n"
           "    $word.DisplayAlerts = 0\n"
           "    $word.ActivePrinter = " + single_quoted(printer) + "\n"
           "    $document = $word.Documents.Open(" + single_quoted(document_path) + ", $false, $true)\n"
           "    $background = $false\n"
           "    $document.PrintOut([ref]$background)\n"
           "    while ($word.BackgroundPrintingStatus -gt 0) { Start-Sleep -Milliseconds 250 }\n"
           "    Start-Sleep -Seconds 1\n"
           "    Write-Output 'PRINT_SENT'\n"
           "} catch {\n"
           "    [Console]::Error.WriteLine($_.Exception.Message)\n"
           "    exit 1\n"
           "} finally {\n"
           "    if ($null -ne $document) {\n"
           "        try { $document.Close(0) } catch {}\n"
           "        [void][System.Runtime.InteropServices.Marshal]::ReleaseComObject($document)\n"
           "    }\n"
           "    if ($null -ne $word) {\n"
           "        try { $word.Quit() } catch {}\n"
           "        [void][System.Runtime.InteropServices.Marshal]::ReleaseComObject($word)\n"
           "    }\n"
           "    [GC]::Collect()\n"
           "    [GC]::WaitForPendingFinalizers()\n"
           "}\n";
}

bool next_docx_path(std::string_view file_name) { return platform::extension(file_name) == "docx"; }

std::expected<std::vector<std::string>, std::string> docx_documents(std::string_view folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(platform::to_fs_path(folder), error);
    if (error) return std::unexpected(error.message());
    // The name stands first because pairs compare by their first member. The order is that of
    // text, not of numbers: "10.docx" comes before "2.docx".
    std::vector<std::pair<std::string, std::string>> found;  // name, path
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error) break;
        const std::string name = platform::to_text(entries->path().filename());
        if (next_docx_path(name)) found.emplace_back(name, platform::to_text(entries->path()));
    }
    std::ranges::sort(found);
    std::vector<std::string> documents;
    for (auto& [name, path] : found) documents.push_back(std::move(path));
    return documents;
}

std::expected<std::string, std::string> print_label_list(std::string_view list_path, std::string_view printer) {
    // The check must come before the child starts, since pages already queued could not be taken
    // back from here.
    if (const auto row = oversized_row(list_path)) {
        return std::unexpected("Barkod listesi yazdırılmadı: bir satır çok fazla etiket istiyor.\nDosya: " +
                               std::string(list_path) + "\nDetay: Stok kodu " + row->stok + ", paket sayısı " +
                               row->packages + "; bir satırdan en fazla " + std::to_string(max_labels_per_row) +
                               " etiket basılabilir.");
    }
    const auto run = run_powershell(direct_label_print_script(platform::script_path(list_path), printer));
    if (!run) return std::unexpected("PowerShell çalıştırılamadı: " + run.error());
    if (run->succeeded()) return platform::trim(output_text(run->standard_output));
    // Error output is placed before standard output, so the message opens with the cause when the
    // child gave one.
    const auto outputs = nonempty_outputs(run->standard_error, run->standard_output);
    if (outputs.empty()) return std::unexpected(std::string("Doğrudan barkod yazdırma başarısız oldu."));
    return std::unexpected(join_lines(outputs));
}

std::expected<std::string, std::string> print_label_documents(const std::vector<std::string>& documents,
                                                              std::string_view printer) {
    std::size_t printed = 0;
    std::vector<std::string> failures;
    for (const std::string& document : documents) {
        std::string label = platform::file_name(document);
        if (label.empty()) label = document;
        const auto run = run_powershell(word_label_print_script(printer, platform::script_path(document)));
        // A PowerShell that cannot be run ends the whole job, as this is not a fault of one
        // document. A child that ran and failed only adds a line to the failures, and the loop
        // goes on.
        if (!run) return std::unexpected("PowerShell çalıştırılamadı: " + run.error());
        if (run->succeeded()) {
            ++printed;
            continue;
        }
        std::string detail = join_lines(nonempty_outputs(run->standard_error, run->standard_output));
        // A child may fail without writing anything; the exit code then keeps the failure line
        // from being blank after the name.
        if (detail.empty()) {
            detail = "PowerShell yazdırma komutu başarısız oldu (çıkış kodu: " + platform::exit_code_text(run->exit_code) + ")";
        }
        failures.push_back(label + ": " + detail);
    }
    std::string text = std::to_string(printed) + "/" + std::to_string(documents.size()) + " etiket yazdırıldı";
    if (!failures.empty()) {
        text += "\n" + std::to_string(failures.size()) + " hata:";
        for (const auto& failure : failures) text += "\n  " + failure;
    }
    // Partial success counts as success: with one failure in three documents the caller gets "2/3
    // etiket yazdırıldı" as a value, followed by the error lines. Only a count of zero turns the
    // same text into an error.
    if (printed == 0) return std::unexpected(text);
    return text;
}

std::expected<std::string, std::string> print_labels(std::string_view printer, std::string_view path) {
    if (!platform::path_exists(path)) return std::unexpected("Dosya veya klasör bulunamadı: " + std::string(path));
    const bool folder = platform::is_folder(path);
    const std::string candidate =
        folder ? platform::join(path, "labels.json") : std::string(path);
    // The existence test matters for a folder, where labels.json is only a guess; without it a
    // folder of Word documents would never reach the listing below.
    if (platform::extension(candidate) == "json" && platform::path_exists(candidate)) {
        return print_label_list(candidate, printer);
    }
    // A single file goes to Word whatever its extension, as the docx filter applies to folder
    // listings only.
    if (!folder) return print_label_documents({std::string(path)}, printer);
    auto documents = docx_documents(path);
    if (!documents) return std::unexpected("Klasör okunamadı: " + documents.error());
    if (documents->empty()) return std::unexpected(std::string("Yazdırılacak .docx dosyası bulunamadı."));
    return print_label_documents(*documents, printer);
}

}  // namespace varduna::sevk
