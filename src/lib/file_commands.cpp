/*
 * Opens a file or puts it on the clipboard by running a PowerShell script in a child process, and
 * connects these actions and an existence test to the bridge. The two actions differ only in their
 * FileCommand, and run_file_command does the work for both: it tests the path, runs the child and
 * turns each kind of failure into its own message. null_reply then converts the outcome into what
 * a command body returns.
 */
#include "lib/file_commands.hpp"

#include <vector>

#include "lib/bridge.hpp"
#include "platform/files.hpp"
#include "platform/powershell_output.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"

namespace varduna::lib {
namespace {

// The texts and child settings of one PowerShell file command.
struct FileCommand {
    // The last argument is the script itself, passed after -Command.
    std::vector<std::string> arguments;
    // Must be the same name that the script reads through $env:, or the script sees no path.
    std::string_view variable;
    std::string_view not_found;      // + path
    std::string_view start_failure;  // + path, "\nDetay: ", error
    std::string_view exit_failure;   // + path, exit code, outputs
};

std::expected<void, std::string> run_file_command(const FileCommand& command, std::string_view path) {
    const std::string shown(path);
    // Tested before the child starts, so a missing file gets its own message without the cost of a
    // PowerShell run. The file can still vanish afterwards; that shows up as a failure of the
    // script.
    if (!platform::path_exists(path)) return std::unexpected(std::string(command.not_found) + shown);
    const auto run = platform::run_process(
        {.program = "powershell.exe", .arguments = command.arguments, .environment = {{std::string(command.variable), shown}}});
    // This is the case where there is no result from the child at all, so only the error text can
    // be reported. A child that ran and failed is reported below with its exit code and both
    // outputs.
    if (!run) return std::unexpected(std::string(command.start_failure) + shown + "\nDetay: " + run.error());
    if (run->succeeded()) return {};
    return std::unexpected(std::string(command.exit_failure) + shown +
                           "\nExit code: " + platform::exit_code_text(run->exit_code) +
                           "\nStdout: " + platform::trim(platform::powershell_output_text(run->standard_output)) +
                           "\nStderr: " + platform::trim(platform::powershell_output_text(run->standard_error)));
}

// Success has no value to report, so the call resolves with JSON null; an error text passes
// through unchanged.
std::expected<Json, std::string> null_reply(std::expected<void, std::string> result) {
    if (!result) return std::unexpected(std::move(result.error()));
    return Json(nullptr);
}

}  // namespace

bool file_exists(std::string_view path) { return platform::path_exists(path); }

std::expected<void, std::string> open_file(std::string_view path) {
    // Built on the first call and then reused. As a local static it copies the script text only
    // when first needed, not during the start-up of the program's global objects.
    static const FileCommand command{
        .arguments = {"-NoProfile", "-STA", "-ExecutionPolicy", "Bypass", "-Command", open_file_script},
        .variable = "VARDUNA_OPEN_FILE",
        .not_found = "Acilacak dosya bulunamadi.\nDosya: ",
        .start_failure = "Dosya acma komutu baslatilamadi.\nDosya: ",
        .exit_failure = "Dosya acilamadi.\nDosya: ",
    };
    return run_file_command(command, path);
}

std::expected<void, std::string> copy_file_to_clipboard(std::string_view path) {
    // -STA matters here because the Windows Forms clipboard works only from a single-threaded
    // apartment. -NonInteractive makes a prompt fail instead of waiting for an answer.
    static const FileCommand command{
        .arguments = {"-NoProfile", "-NonInteractive", "-STA", "-ExecutionPolicy", "Bypass", "-Command",
                      clipboard_file_script},
        .variable = "VARDUNA_CLIPBOARD_FILE",
        .not_found = "Panoya kopyalanacak dosya bulunamadi.\nDosya: ",
        .start_failure = "Pano komutu baslatilamadi.\nDosya: ",
        .exit_failure = "Dosya panoya kopyalanamadi.\nDosya: ",
    };
    return run_file_command(command, path);
}

void register_file_commands(Bridge& bridge) {
    // A missing file is a normal answer here, false, and not a rejection as in the other two
    // commands.
    bridge.register_body("dosya_var_mi", [](const Args& args) -> std::expected<Json, std::string> {
        return Json(file_exists(args.text(0)));
    });
    // Index 0 is the key "dosya", the only argument of each of these commands in the command
    // table.
    bridge.register_body("dosya_ac", [](const Args& args) { return null_reply(open_file(args.text(0))); });
    bridge.register_body("dosyayi_panoya_kopyala",
                         [](const Args& args) { return null_reply(copy_file_to_clipboard(args.text(0))); });
}

}  // namespace varduna::lib
