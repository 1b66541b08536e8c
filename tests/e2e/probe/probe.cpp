// probe.cpp: a small console program that the end-to-end tests run inside Wine to look at and poke the
// windows of velmora.exe, which are invisible from X while they are hidden.
//
//   velmora_probe count CLASS               number of top-level windows of CLASS
//   velmora_probe windows CLASS             every top-level window of the process that owns CLASS:
//                                           "class<TAB>visible<TAB>x,y,w,h<TAB>title"
//   velmora_probe post CLASS MSG [WP [LP]]  PostMessageW to the first window of CLASS (numbers in C syntax)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string narrow(const wchar_t* w) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}


std::vector<HWND> top_level_windows() {
    std::vector<HWND> out;
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

std::wstring class_of(HWND w) {
    wchar_t name[256] = {};
    GetClassNameW(w, name, 256);
    return name;
}

std::vector<HWND> windows_of_class(const std::wstring& cls) {
    std::vector<HWND> out;
    for (HWND w : top_level_windows())
        if (class_of(w) == cls) out.push_back(w);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: velmora_probe count|windows|post CLASS ...\n");
        return 2;
    }
    const std::wstring verb = argv[1];
    const std::wstring cls = argv[2];
    const std::vector<HWND> found = windows_of_class(cls);
    if (verb == L"count") {
        std::printf("%zu\n", found.size());
        return 0;
    }
    if (verb == L"windows") {
        if (found.empty()) return 1;
        DWORD pid = 0;
        GetWindowThreadProcessId(found.front(), &pid);
        for (HWND w : top_level_windows()) {
            DWORD owner = 0;
            GetWindowThreadProcessId(w, &owner);
            if (owner != pid) continue;
            RECT r{};
            GetWindowRect(w, &r);
            wchar_t title[256] = {};
            GetWindowTextW(w, title, 256);
            std::printf("%s\t%d\t%ld,%ld,%ld,%ld\t%s\n", narrow(class_of(w).c_str()).c_str(), IsWindowVisible(w) ? 1 : 0,
                        r.left, r.top, r.right - r.left, r.bottom - r.top, narrow(title).c_str());
        }
        return 0;
    }
    if (verb == L"post" && argc >= 4) {
        if (found.empty()) return 1;
        const auto num = [&](int i) { return i < argc ? std::wcstoull(argv[i], nullptr, 0) : 0ull; };
        return PostMessageW(found.front(), static_cast<UINT>(num(3)), static_cast<WPARAM>(num(4)),
                            static_cast<LPARAM>(num(5)))
                   ? 0
                   : 3;
    }
    std::fprintf(stderr, "unknown verb\n");
    return 2;
}
