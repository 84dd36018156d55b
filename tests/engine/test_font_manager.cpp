// Script fonts: ids handed out and reused, lookups outside the entries, the
// search for font files and the exact path that unloads one.
#include "engine/font_manager.h"

#include "engine/file_system.h"
#include "platform/font_face.h"
#include "tests/engine/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace
{

using engine_test::LogCapture;
using engine_test::ReadText;
using engine_test::TempFolder;

// The bytes of this file are copied into the temporary folder as test fonts, so the second test
// needs it installed.
const char* const kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Compares whole lines, so a longer line that merely contains the text is not counted.
int Count(const LogCapture& log, const std::string& text)
{
    const auto texts = log.Texts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

TEST(FontManager, IdsAreReusedAndLookupsOutsideGiveNothing)
{
    LogCapture log;
    CFontManager fonts;
    EXPECT_EQ(fonts.CreateFont("DejaVu Sans", -16, 400), 0);
    EXPECT_EQ(fonts.CreateFont("DejaVu Sans", 20, 700), 1);
    EXPECT_TRUE(log.Has("+ Created font 0"));
    EXPECT_TRUE(log.Has("+ Created font 1"));
    ASSERT_TRUE(fonts.GetHFont(0));
    EXPECT_EQ(fonts.GetHFont(0), fonts.GetD3DXFont(0));
    EXPECT_EQ(fonts.GetHFont(1)->Metrics().height, 20) << "a positive height is the cell height";

    // This second owner is what keeps the font usable at the Measure call below, after DeleteFont
    // has dropped the manager's own hold.
    std::shared_ptr<platform::Font> held = fonts.GetD3DXFont(0);
    EXPECT_TRUE(fonts.DeleteFont(0));
    EXPECT_EQ(fonts.GetHFont(0), nullptr) << "a deleted id is free";
    EXPECT_GT(held->Measure("still measures").width, 0) << "a font in use outlives its delete";
    EXPECT_EQ(fonts.CreateFont("DejaVu Sans", 12, 400), 0) << "the free entry first";
    EXPECT_EQ(Count(log, "+ Created font 0"), 1) << "a reused entry logs nothing";
    EXPECT_EQ(fonts.FontCount(), 2);

    // One below the first id, the first id past the two entries, and one far outside.
    for (int id : {-1, 2, 1000}) {
        EXPECT_EQ(fonts.GetHFont(id), nullptr) << id;
        EXPECT_EQ(fonts.GetD3DXFont(id), nullptr) << id;
        EXPECT_FALSE(fonts.DeleteFont(id)) << id;
    }

    fonts.Shutdown();
    EXPECT_EQ(fonts.FontCount(), 2) << "the entries stay, free";
    EXPECT_EQ(fonts.GetHFont(1), nullptr);
}

TEST(FontManager, FontFilesAreFoundInOrderAndUnloadedByTheirExactPath)
{
    TempFolder folder;
    const std::string bytes = ReadText(kSystemFont);
    // Stops the test before the global file system is changed, so an early return leaves the base
    // folder as it was.
    ASSERT_FALSE(bytes.empty());
    folder.Write("levels/decl.ttf", bytes);
    folder.Write("work.ttf", bytes);
    // g_fileSystem is shared by the whole program. The checks after this point are all EXPECT,
    // which carry on after a failure, so the restoring lines at the end are still reached.
    const std::string saved = g_fileSystem.GetBaseDir();
    g_fileSystem.SetBaseDir(folder.path + "/");
    g_fileSystem.SetCurrentDir("levels\\");

    LogCapture log;
    {
        CFontManager fonts;
        EXPECT_TRUE(fonts.LoadFonts("DECL.TTF")) << "the declaration's folder, any case";
        // The line keeps the name as it was asked for, with the capitals and the backslash,
        // although the file on disk is levels/decl.ttf. Unloading later logs the same spelling.
        EXPECT_TRUE(log.Has("+ Added font \"levels\\DECL.TTF\""));
        EXPECT_TRUE(fonts.LoadFonts("work.ttf")) << "only in the working directory";
        const std::string workPath = folder.path + "/work.ttf";
        EXPECT_TRUE(log.Has("+ Added font \"" + workPath + "\""));
        EXPECT_FALSE(fonts.LoadFonts("none.ttf"));
        EXPECT_FALSE(log.HasPrefix("+ Added font \"none")) << "no line for a font not found";

        EXPECT_FALSE(fonts.UnloadFonts("work.ttf")) << "not the path it was added under";
        EXPECT_TRUE(fonts.UnloadFonts(workPath));
        EXPECT_FALSE(fonts.UnloadFonts(workPath)) << "forgotten";
        fonts.Shutdown();
        EXPECT_TRUE(log.Has(": Removed font \"levels\\DECL.TTF\""));
    }
    // Counted after the manager is destroyed: Shutdown has already removed the font, and the
    // destructor must not do so again.
    EXPECT_EQ(Count(log, ": Removed font \"levels\\DECL.TTF\""), 1) << "removed once";
    g_fileSystem.SetCurrentDir("");
    g_fileSystem.SetBaseDir(saved);
}

} // namespace
