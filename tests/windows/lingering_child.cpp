// A child of the process-runner test that ends well after its outputs: "lingering_child TEXT MS
// CODE" writes TEXT to its standard output, closes both outputs, waits MS milliseconds and ends
// with exit code CODE. A program without a console (built for the GUI subsystem): under Wine a
// console program's hidden console holds its outputs open until it ends.
#include <cstdlib>
#include <string>

#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) return 2;
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, argv[1], -1, text.data(), size, nullptr, nullptr);
    text.pop_back();  // the NUL
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
    ::CloseHandle(::GetStdHandle(STD_ERROR_HANDLE));
    ::Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
    ::ExitProcess(static_cast<UINT>(std::wcstoul(argv[3], nullptr, 10)));
}
