// Device resources are told of a reset in registration order, and those that
// die after the registry was deleted at shutdown find nothing to touch.
#include "engine/device_resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace
{

std::string g_calls;

struct Resource : CDeviceResource {
    explicit Resource(char n) : name(n) {}
    void OnLostDevice() override { g_calls += std::string("lost ") + name + ";"; }
    void OnResetDevice(platform::GfxDevice*) override
    {
        g_calls += std::string("reset ") + name + ";";
    }
    char name;
};

TEST(DeviceResources, ResetReachesLiveResourcesInOrder)
{
    g_calls.clear();
    CDeviceResources* registry = CDeviceResources::Instance();
    ASSERT_NE(registry, nullptr);
    int before = registry->Count();
    {
        Resource a('a');
        auto b = std::make_unique<Resource>('b');
        Resource c('c');
        b.reset(); // unregisters
        registry->OnLostDevice();
        registry->OnResetDevice(nullptr);
    }
    EXPECT_EQ(g_calls, "lost a;lost c;reset a;reset c;");
    EXPECT_EQ(registry->Count(), before);
}

TEST(DeviceResources, ResourceDyingAfterTheRegistryIsDeletedTouchesNothing)
{
    // In a child process: deleting the registry is for good.
    EXPECT_EXIT(
        {
            auto late = std::make_unique<Resource>('x');
            CDeviceResources::Delete();
            late.reset(); // would use the freed registry
            Resource after('y');
            std::exit(CDeviceResources::Instance() == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
