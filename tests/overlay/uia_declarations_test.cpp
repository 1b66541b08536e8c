// uia_declarations_test.cpp: the program's own UI Automation declarations against Wine's interface
// definitions (Debian's libwine-dev): every declared interface must list the same methods in the same
// order as the definition, as a prefix of it, and carry the same interface id. Under Wine UI Automation
// is not registered, so a slot out of order could only show on Windows, as a call to the wrong method.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* kDeclarations = VELMORA_TEST_DATA "/../../src/overlay/snap/uia_client_win.h";

std::string idl_path() {
    if (const char* p = std::getenv("VELMORA_UIA_IDL")) return p;
    return "/usr/include/wine/wine/windows/uiautomationclient.idl";
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string without_comments(const std::string& text) {
    return std::regex_replace(std::regex_replace(text, std::regex(R"(/\*[\s\S]*?\*/)"), " "),
                              std::regex(R"(//[^\n]*)"), " ");
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Declared {
    std::map<std::string, std::vector<std::string>> methods;  // interface -> methods in order
    std::map<std::string, std::string> ids;                   // interface or coclass -> id
};

Declared parse_declarations(const std::string& text) {
    Declared d;
    const std::regex head(R"(struct\s+(IUIAutomation\w*)\s*:\s*IUnknown\s*\{)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), head); it != std::sregex_iterator(); ++it) {
        const std::size_t start = std::size_t(it->position() + it->length());
        const std::string body = text.substr(start, text.find("};", start) - start);
        std::vector<std::string>& out = d.methods[(*it)[1]];
        const std::regex method(R"(STDMETHODCALLTYPE\s+(\w+)\s*\()");
        for (auto m = std::sregex_iterator(body.begin(), body.end(), method); m != std::sregex_iterator();
             ++m)
            out.push_back((*m)[1]);
    }
    const std::regex id(R"re((?:IID|CLSID)_(\w+)\s*=\s*guid\("([0-9a-fA-F-]+)"\))re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it)
        d.ids[(*it)[1]] = lower((*it)[2]);
    return d;
}

// The methods of an interface definition in vtable order, properties named as C++ sees them.
std::vector<std::string> idl_methods(const std::string& idl, const std::string& name) {
    const std::regex head("interface\\s+" + name + "\\s*:\\s*IUnknown\\s*\\{");
    std::smatch m;
    if (!std::regex_search(idl, m, head)) return {};
    const std::size_t start = std::size_t(m.position() + m.length());
    const std::string body = idl.substr(start, idl.find('}', start) - start);
    std::vector<std::string> out;
    std::stringstream statements(body);
    std::string statement;
    const std::regex method(R"(HRESULT\s+(\w+)\s*\()");
    while (std::getline(statements, statement, ';')) {
        std::smatch s;
        if (!std::regex_search(statement, s, method)) continue;
        const std::string attributes = statement.substr(0, std::size_t(s.position()));
        std::string prefix;
        if (attributes.find("propget") != std::string::npos)
            prefix = "get_";
        else if (attributes.find("propputref") != std::string::npos)
            prefix = "putref_";
        else if (attributes.find("propput") != std::string::npos)
            prefix = "put_";
        out.push_back(prefix + s[1].str());
    }
    return out;
}

// The id in the attribute block just before `interface NAME :` or `coclass NAME`.
std::string idl_id(const std::string& idl, const std::string& keyword, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(idl, m, std::regex(keyword + "\\s+" + name + "\\s*[:{]"))) return {};
    const std::string before = idl.substr(0, std::size_t(m.position()));
    const std::size_t at = before.rfind("uuid(");
    if (at == std::string::npos) return {};
    const std::size_t end = before.find(')', at);
    return lower(before.substr(at + 5, end - at - 5));
}

TEST(UiaDeclarations, MatchWinesInterfaceDefinitions) {
    const std::string idl = without_comments(read_file(idl_path()));
    ASSERT_FALSE(idl.empty()) << "Wine's UI Automation definitions are missing at " << idl_path()
                              << ": install libwine-dev (scripts/setup lists it) or set VELMORA_UIA_IDL";
    const Declared d = parse_declarations(without_comments(read_file(kDeclarations)));
    ASSERT_EQ(d.methods.size(), 5u) << "the declarations file was not understood: " << kDeclarations;
    for (const auto& [name, methods] : d.methods) {
        const std::vector<std::string> defined = idl_methods(idl, name);
        ASSERT_FALSE(defined.empty() && !methods.empty()) << name << " has no definition in " << idl_path();
        ASSERT_LE(methods.size(), defined.size()) << name << " declares more methods than it has";
        for (std::size_t i = 0; i < methods.size(); ++i)
            EXPECT_EQ(methods[i], defined[i]) << name << " slot " << i + 3 << " (after IUnknown's three)";
        const auto id = d.ids.find(name);
        ASSERT_NE(id, d.ids.end()) << name << " has no interface id";
        EXPECT_EQ(id->second, idl_id(idl, "interface", name)) << name;
    }
    const auto clsid = d.ids.find("CUIAutomation");
    ASSERT_NE(clsid, d.ids.end());
    EXPECT_EQ(clsid->second, idl_id(idl, "coclass", "CUIAutomation"));
}

}  // namespace
