// Image files: the format by extension, the localized errors, and the rule that a failed write never
// destroys or truncates the file it was meant to replace and leaves no temporary file behind.
#include "output/image_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "i18n/texts.h"
#include "output/codec_support.h"
#include "output/image_encode.h"
#include "render/canvas.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::folder_names;
using test::read_file;
using test::sample_image;

// Writes image files into real folders, reads them back through the reference decoders and checks
// what a failure leaves on disk. Expected messages are built by app from the same text tables and
// placeholder filling that the program uses, so no localized wording is repeated here. Tests that
// write work in a folder of their own and compare its whole listing, which would expose a leftover
// temporary file as well as a missing output.
fs::path scratch(const std::string& name) { return test::scratch_folder(name, VELMORA_TEST_OUT); }

// Callers that cannot know the system's reason fill {e} with an empty string and compare the
// result as a prefix. That works only while {e} stands at the end of the text.
std::string app(AppText id, std::initializer_list<PlaceholderArg> args) {
    return fill_placeholders(app_text(id), args);
}

TEST(ImageFile, ExtensionDecidesTheFormat) {
    struct Case {
        const char* name;
        std::optional<ImageFileFormat> format;
        const char* ext_in_error;  // for the failures: what {ext} is filled with
    };
    // Kept as a named string for the whole test because the cases store c_str() pointers into it.
    const std::string none(app_text(AppText::NoExtension));
    // Only the part after the last dot counts, in any case, and the error shows it in lower case:
    // a.tar.GZ reports gz. A leading dot starts no extension, so .png has none, and neither has
    // dir.png/, whose file name is empty. The name "a." does have an extension, an empty one, and
    // is reported differently.
    const Case cases[] = {
        {"a.png", ImageFileFormat::Png, nullptr},
        {"a.PNG", ImageFileFormat::Png, nullptr},
        {"a.Jpeg", ImageFileFormat::Jpeg, nullptr},
        {"a.JPG", ImageFileFormat::Jpeg, nullptr},
        {"a.b.webp", ImageFileFormat::Webp, nullptr},
        {"a.bmp", std::nullopt, "bmp"},
        {"a.tar.GZ", std::nullopt, "gz"},
        {"noext", std::nullopt, none.c_str()},
        {".png", std::nullopt, none.c_str()},
        {"a.", std::nullopt, ""},
        {"dir.png/", std::nullopt, none.c_str()},
    };
    for (const Case& c : cases) {
        auto f = image_file_format(fs::path(c.name));
        if (c.format) {
            ASSERT_TRUE(f) << c.name;
            EXPECT_EQ(*f, *c.format) << c.name;
        } else {
            ASSERT_FALSE(f) << c.name;
            EXPECT_EQ(f.error(), app(AppText::UnsupportedImageFormat, {{"ext", c.ext_in_error}})) << c.name;
        }
    }
}

TEST(ImageFile, WritesEachFormatAndReplacesAnExistingFile) {
    const fs::path dir = scratch("write_formats");
    const StraightRgbaImage img = sample_image(40, 30, true);
    // Starts one target with other content, so the loop covers replacing a file as well as
    // creating one.
    test::write_file(dir / "old.png", "OLD");
    for (const char* name : {"old.png", "a.PNG", "b.Jpeg", "c.webp"}) {
        ASSERT_TRUE(write_image_file(img, dir / name)) << name;
        const auto bytes = read_file(dir / name);
        const std::string n = name;
        // JPEG is lossy and drops alpha, so only its width is compared; the lossless formats must
        // match in every pixel.
        if (n.ends_with("Jpeg")) {
            auto back = test::decode_jpeg(bytes);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->pixels.width, 40u);
        } else {
            auto back = n.ends_with("webp") ? test::decode_webp(bytes) : test::decode_png(bytes);
            ASSERT_TRUE(back) << name;
            EXPECT_TRUE(test::same_pixels(img, *back)) << name;
        }
    }
    // The full listing shows that old.png was replaced under its own name and that no temporary
    // file stayed behind.
    EXPECT_EQ(folder_names(dir), (std::vector<std::string>{"a.PNG", "b.Jpeg", "c.webp", "old.png"}));

    // A long screenshot too tall for JPEG is written whole as PNG.
    const StraightRgbaImage tall = sample_image(3, 70000, false);
    ASSERT_TRUE(write_image_file(tall, dir / "tall.png"));
    auto back = test::decode_png(read_file(dir / "tall.png"));
    ASSERT_TRUE(back);
    EXPECT_TRUE(test::same_pixels(tall, *back));
}

// Each failure leaves the file that was there byte for byte, and nothing else in the folder.
TEST(ImageFile, AFailedWriteLeavesTheExistingFileAlone) {
    const fs::path dir = scratch("write_faults");
    const StraightRgbaImage small = sample_image(4, 4, false);
    // 70000 rows exceed what the 16-bit size fields of a JPEG frame header can hold, so that
    // encoder must fail.
    auto tall = StraightRgbaImage::create(2, 70000);
    auto wide = StraightRgbaImage::create(kMaxWebpSide + 1, 1);
    ASSERT_TRUE(tall && wide);
    // Created before the loop, this folder is the one entry expected to remain after each case and
    // becomes a target itself at the end.
    fs::create_directory(dir / "folder.png");
    const std::string none(app_text(AppText::NoExtension));
    struct Case {
        const char* name;
        const StraightRgbaImage* image;
        std::string error_prefix;  // the localized text up to its system-dependent detail
    };
    // The JPEG detail is left empty to compare only the text before it; the WebP detail is known,
    // so it is compared too.
    const std::string jpeg_failed = app(AppText::JpegEncodeFailed, {{"e", ""}});
    const std::string webp_failed = app(AppText::WebpEncodeFailed, {{"e", "Invalid dimensions"}});
    const Case cases[] = {
        {"keep.bmp", &small, app(AppText::UnsupportedImageFormat, {{"ext", "bmp"}})},
        {"keep", &small, app(AppText::UnsupportedImageFormat, {{"ext", none}})},
        {"keep.jpg", &*tall, jpeg_failed},
        {"keep.webp", &*wide, webp_failed},
    };
    for (const Case& c : cases) {
        // The old content sits at the exact target name, so deletion, truncation or replacement
        // would all show in the read below.
        test::write_file(dir / c.name, "OLD");
        auto r = write_image_file(*c.image, dir / c.name);
        ASSERT_FALSE(r) << c.name;
        EXPECT_TRUE(r.error().starts_with(c.error_prefix)) << r.error();
        EXPECT_EQ(read_file(dir / c.name), std::vector<std::uint8_t>({'O', 'L', 'D'})) << c.name;
        // Removing the kept file leaves only the folder, so any temporary file of the failed write
        // would appear in the listing.
        fs::remove(dir / c.name);
        EXPECT_EQ(folder_names(dir), std::vector<std::string>{"folder.png"}) << c.name;
    }
    // A folder where the file should go cannot be replaced; its content is untouched.
    test::write_file(dir / "folder.png" / "inside", "x");
    auto r = write_image_file(small, dir / "folder.png");
    ASSERT_FALSE(r);
    // The message must name the path the caller asked for, not that of a temporary file.
    const std::string shown = (dir / "folder.png").string();
    EXPECT_TRUE(r.error().starts_with(app(AppText::FileWriteFailed, {{"path", shown}, {"e", ""}})))
        << r.error();
    EXPECT_EQ(folder_names(dir / "folder.png"), std::vector<std::string>{"inside"});
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{"folder.png"});
}

TEST(ImageFile, AReadOnlyTargetIsRefusedAndKept) {
    const fs::path dir = scratch("write_readonly");
    test::write_file(dir / "ro.png", "OLD");
    // On POSIX systems renaming over a file needs rights on the folder, not on the file, so a
    // rename alone would not refuse this target.
    fs::permissions(dir / "ro.png", fs::perms::owner_read);
    auto r = write_image_file(sample_image(2, 2, false), dir / "ro.png");
    EXPECT_FALSE(r);
    EXPECT_EQ(read_file(dir / "ro.png"), std::vector<std::uint8_t>({'O', 'L', 'D'}));
    EXPECT_EQ(folder_names(dir), std::vector<std::string>{"ro.png"});
    // Gives the rights back so that a later cleanup can delete the file, which Windows refuses
    // while it is read-only.
    fs::permissions(dir / "ro.png", fs::perms::owner_all);
}

TEST(ImageFile, AMissingFolderGivesTheTextOfEachFormat) {
    // Only the parent is created here; the last check makes sure that the writer did not create
    // the missing folder either.
    const fs::path dir = scratch("write_missing") / "nope";
    const StraightRgbaImage img = sample_image(2, 2, false);
    struct Case {
        const char* name;
        AppText text;
    };
    // JPEG reports that the file could not be created, while PNG and WebP report a failed write.
    for (const Case c : {Case{"x.png", AppText::FileWriteFailed}, Case{"x.webp", AppText::FileWriteFailed},
                         Case{"x.jpg", AppText::FileCreateFailed}}) {
        auto r = write_image_file(img, dir / c.name);
        ASSERT_FALSE(r);
        const std::string shown = (dir / c.name).string();
        EXPECT_TRUE(r.error().starts_with(app(c.text, {{"path", shown}, {"e", ""}}))) << r.error();
        // The same text with an empty {e} is the shortest possible message, so a longer one proves
        // that a reason was filled in.
        EXPECT_GT(r.error().size(), app(c.text, {{"path", shown}, {"e", ""}}).size())
            << "the system's reason";
    }
    EXPECT_FALSE(fs::exists(dir));
}

TEST(ImageFile, PixmapPngDemultipliesOnce) {
    auto canvas = Canvas::create(2, 1);
    ASSERT_TRUE(canvas);
    // Straight colour is value * 255 / alpha, rounded: 64 gives 127.5 and becomes 128, 32 gives 64
    // and 16 gives 32. Dividing a second time would turn the 128 into 255.
    canvas->set_pixel(0, 0, PremulPixel{64, 32, 16, 128});
    // Alpha 0 leaves nothing to divide by; such a pixel must come out as four zeros.
    canvas->set_pixel(1, 0, PremulPixel{0, 0, 0, 0});
    const fs::path file = scratch("pixmap") / "frame.png";
    ASSERT_TRUE(encode_pixmap_png(*canvas, file));
    auto back = test::decode_png(read_file(file));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgba, (std::vector<std::uint8_t>{128, 64, 32, 128, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace velmora
