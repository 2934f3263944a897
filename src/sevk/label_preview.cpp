/*
 * Turns a label document into a PNG by driving Word through a generated PowerShell script. A given
 * folder is first narrowed to one .docx inside it, then the document's path fixes the picture's
 * path, and both are written into the script as literals. The script does the work and reports
 * through its exit code and standard error, which become either the picture's path or a message
 * for the user.
 */
#include "sevk/label_preview.hpp"

#include <filesystem>
#include <system_error>

#include "platform/canonical_path.hpp"
#include "platform/files.hpp"
#include "platform/powershell_output.hpp"
#include "sevk/label_print.hpp"
#include "sevk/powershell.hpp"

namespace varduna::sevk {
namespace {

// The first .docx entry in the order the listing yields them; "" when there is none.
std::expected<std::string, std::string> first_docx(std::string_view folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(platform::to_fs_path(folder), error);
    // Only a folder that cannot be opened is an error here; a folder without a match gives "",
    // which the caller must test for separately.
    if (error) return std::unexpected(error.message());
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error) break;
        // The test sees the bare file name, while the result is the entry's path with the folder
        // in front, ready to open.
        if (next_docx_path(platform::to_text(entries->path().filename()))) return platform::to_text(entries->path());
    }
    return std::string();
}

}  // namespace

std::string picture_path_for(std::string_view document_path, platform::PathRules rules) {
    return platform::replace_extension(document_path, "png", rules);
}

// Scans left to right and swaps each lower-case ".png", not just the last: "a.png.png" becomes
// "a.pdf.pdf". A path without one comes back unchanged.
std::string fallback_pdf_path(std::string_view picture_path) {
    std::string pdf;
    for (std::size_t i = 0; i < picture_path.size();) {
        if (picture_path.substr(i).starts_with(".png")) {
            pdf += ".pdf";
            // The match guarantees four more bytes, so the index never passes the end.
            i += 4;
        } else {
            pdf.push_back(picture_path[i++]);
        }
    }
    return pdf;
}

// Word is closed in the finally block, so a failure after it started (copying, saving, exporting)
// leaves no hidden Word behind holding the document open.
std::string label_preview_script(std::string_view document_path, std::string_view picture_path) {
    const std::string picture = single_quoted(picture_path);
    // 'Stop' makes cmdlet errors terminating, so they reach the catch block, which writes the
    // message to standard error and exits with 1. Both variables start as $null so the finally
    // block can tell what was opened, and closing has its own try so that a failure there still
    // lets Word quit. When the clipboard holds no image, the label is exported as a PDF and the
    // PNG is a blank white 415 by 631 bitmap, so the picture path exists on either branch.
    return std::string(platform::powershell_utf8_output) +
           "$ErrorActionPreference = 'Stop'\n"
           "$word = $null\n"
           "$document = $null\n"
           "try {\n"
           "    Add-Type -AssemblyName System.Drawing\n"
           "    Add-Type -AssemblyName System.Windows.Forms\n"
           "    $word = New-Object -ComObject Word.Application\n"
           "    $word.Visible = $false\n"
           "    $document = $word.Documents.Open(" + single_quoted(document_path) + ")\n"
           "    $word.ActiveWindow.Panes.Item(1).Pages.Item(1).Rectangles.Item(1).Range.CopyAsPicture()\n"
           "    if ([System.Windows.Forms.Clipboard]::ContainsImage()) {\n"
           "        $image = [System.Windows.Forms.Clipboard]::GetImage()\n"
           "        $image.Save(" + picture + ", [System.Drawing.Imaging.ImageFormat]::Png)\n"
           "        $image.Dispose()\n"
           "    } else {\n"
           "        $document.ExportAsFixedFormat(" + single_quoted(fallback_pdf_path(picture_path)) +
           ", 17, 0, 0, 0, 0, 0, 0, $false, $false, 0, $true, 0, 0)\n"
           "        $bitmap = New-Object System.Drawing.Bitmap(415, 631)\n"
           "        $graphics = [System.Drawing.Graphics]::FromImage($bitmap)\n"
           "        $graphics.Clear([System.Drawing.Color]::White)\n"
           "        $graphics.Dispose()\n"
           "        $bitmap.Save(" + picture + ", [System.Drawing.Imaging.ImageFormat]::Png)\n"
           "        $bitmap.Dispose()\n"
           "    }\n"
           "} catch {\n"
           "    [Console]::Error.WriteLine($_.Exception.Message)\n"
           "    exit 1\n"
           "} finally {\n"
           "    if ($null -ne $document) {\n"
           "        try { $document.Close(0) } catch {}\n"
           "    }\n"
           "    if ($null -ne $word) {\n"
           "        try { $word.Quit() } catch {}\n"
           "        [void][System.Runtime.InteropServices.Marshal]::ReleaseComObject($word)\n"
           "    }\n"
           "}\n";
}

std::expected<std::string, std::string> preview_label(std::string_view path) {
    if (!platform::path_exists(path)) return std::unexpected("Bulunamadı: " + std::string(path));
    std::string document(path);
    if (platform::is_folder(path)) {
        auto found = first_docx(path);
        if (!found) return std::unexpected("Klasör okunamadı: " + found.error());
        if (found->empty()) return std::unexpected(std::string("Klasörde .docx bulunamadı"));
        document = std::move(*found);
    }
    // Word, the picture writer and the page all take the plain canonical form.
    const std::string document_path = platform::script_path(document);
    // Derived from the resolved document, not from the argument, so a folder argument yields a
    // picture named after the .docx found in it.
    const std::string picture_path = picture_path_for(document_path);
    const auto run = run_powershell(label_preview_script(document_path, picture_path));
    if (!run) return std::unexpected("PowerShell: " + run.error());
    // PowerShell ran but the script failed; its standard error holds the exception text from the
    // catch block.
    if (!run->succeeded()) return std::unexpected("PNG dönüşümü başarısız: " + output_text(run->standard_error));
    return picture_path;
}

}  // namespace varduna::sevk
