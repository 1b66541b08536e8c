// What may be handed to the shell: filter indices, web addresses and Explorer's select parameters.
#include "app/shell_open.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ShellOpen, SaveDialogFilterIndex) {
    const struct {
        const char* ext;
        int index;
    } cases[] = {{"png", 1}, {"jpg", 2}, {"JPEG", 2}, {"jpeg", 2}, {"WebP", 3}, {"bmp", 1}, {"", 1}};
    for (const auto& c : cases) EXPECT_EQ(save_dialog_filter_index(c.ext), c.index) << c.ext;
}

TEST(ShellOpen, OnlyHttpsAddressesOpen) {
    EXPECT_TRUE(is_web_address("https://example.org/feedback?x=1"));
    EXPECT_TRUE(is_web_address("HTTPS://example.org"));
    for (const char* bad : {"http://example.org", "file:///C:/Windows/system32/cmd.exe", "C:\\Windows\\notepad.exe",
                            "https://", "https://a b", "https://a\"b", "https://a\nb", "javascript:alert(1)"}) {
        EXPECT_FALSE(is_web_address(bad)) << bad;
    }
}

TEST(ShellOpen, ExplorerSelectQuotesAnAbsolutePath) {
    EXPECT_EQ(explorer_select_parameters("C:\\Users\\me\\Pictures\\shot 1.png").value(),
              "/select,\"C:\\Users\\me\\Pictures\\shot 1.png\"");
    EXPECT_EQ(explorer_select_parameters("\\\\server\\share\\a.png").value(), "/select,\"\\\\server\\share\\a.png\"");
    // A quote would end the argument and let the rest become parameters of Explorer.
    for (const char* bad : {"C:\\a\" /root,C:\\Windows", "relative\\a.png", "\\\\?\\C:\\a.png", "C:\\a\r\n.png", ""}) {
        EXPECT_FALSE(explorer_select_parameters(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace velmora
