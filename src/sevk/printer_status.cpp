/*
 * Finds out whether one named printer can be reached, by building a PowerShell script around the
 * name and returning the word it prints. The script looks the printer up, tests its offline flags,
 * and pings the host only when the printer sits on a TCP/IP port with an address. A printer that
 * is not found is a successful answer, "Bilinmiyor", and not an error.
 */
#include "sevk/printer_status.hpp"

#include "platform/powershell_output.hpp"
#include "platform/text.hpp"
#include "sevk/powershell.hpp"

namespace varduna::sevk {

// Each early answer is followed by exit 0, so a later step cannot print a second word. A printer
// without a TCP/IP port address counts as "Çevrimiçi" without a ping. The ping waits at most 1500
// ms, and an exception from it counts as "Çevrimdışı".
std::string printer_status_script(std::string_view printer_name) {
    // -eq compares strings without letter case; the name never enters a WQL query text.
    return std::string(platform::powershell_utf8_output) + "$name = " + single_quoted(printer_name) +
           "\n"
           "$printer = Get-CimInstance Win32_Printer | Where-Object { $_.Name -eq $name } | Select-Object -First 1\n"
           "if (-not $printer) { 'Bilinmiyor'; exit 0 }\n"
           "if ($printer.WorkOffline -eq $true -or $printer.DetectedErrorState -eq 10 -or $printer.PrinterStatus -eq 7) {\n"
           "    'Çevrimdışı'; exit 0\n"
           "}\n"
           "$port = $null\n"
           "try {\n"
           "    $port = Get-CimInstance Win32_TCPIPPrinterPort -ErrorAction Stop |\n"
           "        Where-Object { $_.Name -eq $printer.PortName } | Select-Object -First 1\n"
           "} catch { $port = $null }\n"
           "if (-not $port -or -not $port.HostAddress) { 'Çevrimiçi'; exit 0 }\n"
           "try {\n"
           "    $reply = (New-Object System.Net.NetworkInformation.Ping).Send($port.HostAddress, 1500)\n"
           "    if ($reply.Status -eq 'Success') { 'Çevrimiçi' } else { 'Çevrimdışı' }\n"
           "} catch { 'Çevrimdışı' }\n";
}

std::expected<std::string, std::string> check_printer_status(std::string_view printer_name) {
    const auto run = run_powershell(printer_status_script(printer_name));
    if (!run) return std::unexpected("PowerShell çalıştırılamadı: " + run.error());
    if (!run->succeeded()) return std::unexpected("Durum kontrolü başarısız: " + output_text(run->standard_error));
    // PowerShell ends the printed word with a line break, which has to go before the word can be
    // compared.
    return platform::trim(output_text(run->standard_output));
}

}  // namespace varduna::sevk
