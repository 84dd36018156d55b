// Two threads make fonts, measure and draw at once, as the script thread and
// the main thread do, sharing one font between them, while session fonts come
// and go; every picture must match the one drawn alone beforehand.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/font_face.h"
#include "platform/font_registry.h"
#include "tests/platform/test_text_fixture.h"

namespace
{

using platform::Font;
using platform::TextImage;

struct Job {
    std::string_view face;
    int height;
    int weight;
    std::string_view text;
};

const Job kJobs[] = {
    {"DejaVu Sans", -20, 400, "Tessarine Omnivar"},
    {"DejaVu Serif", 30, 700, "caf\xE9 \x80 12"},
    {"Arial", -14, 400, "fallback face"},
    {text_fixture::kRenamedFamily, -18, 700, "session font"},
};

TextImage Render(const Font& font, std::string_view text)
{
    platform::TextSize size = font.Measure(text);
    TextImage image(size.width + 2, size.height + 2);
    font.Draw(text, image, 1, 1);
    return image;
}

TEST(TextThreads, TwoThreadsDrawTheSamePicturesAsOne)
{
    const std::vector<unsigned char> renamed = text_fixture::RenamedDejaVuSans();
    const int kept = platform::AddFontMemory(renamed);
    ASSERT_GT(kept, 0);

    std::vector<std::vector<std::uint32_t>> expected;
    for (const Job& job : kJobs) {
        auto font = Font::Create(job.face, job.height, job.weight);
        ASSERT_TRUE(font);
        expected.push_back(Render(*font, job.text).Pixels());
    }
    auto shared = Font::Create(kJobs[0].face, kJobs[0].height, kJobs[0].weight);
    ASSERT_TRUE(shared);

    std::atomic<int> mismatches{0};
    std::atomic<int> failures{0};
    auto work = [&](int first, bool churnSessionFonts) {
        for (int round = 0; round < 30; ++round) {
            const std::size_t j = static_cast<std::size_t>(first + round) % std::size(kJobs);
            auto font = Font::Create(kJobs[j].face, kJobs[j].height, kJobs[j].weight);
            if (!font) {
                ++failures;
                continue;
            }
            if (Render(*font, kJobs[j].text).Pixels() != expected[j])
                ++mismatches;
            if (Render(*shared, kJobs[0].text).Pixels() != expected[0])
                ++mismatches;
            if (churnSessionFonts) {
                // Another copy of the session family comes and goes; the
                // first stays, so the pictures must not change.
                const int handle = platform::AddFontMemory(renamed);
                if (handle == 0 || !platform::RemoveFontMemory(handle))
                    ++failures;
            }
        }
    };
    std::thread script(work, 0, true);
    std::thread main(work, 1, false);
    script.join();
    main.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(platform::RemoveFontMemory(kept));
}

} // namespace
