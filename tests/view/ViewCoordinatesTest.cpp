// The started program's coordinate path: the geodetic library bound at
// start-up and the serial receiver's position text in project coordinates.
#include "ViewTestSupport.h"

#include "acquisition/AcquisitionHooks.h"
#include "core/KSN.h"
#include "core/ProjectCoordinates.h"
#include "planning/GeoLibrary.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <memory>

using namespace viewtest;

namespace {

class ViewCoordinatesTest : public ::testing::Test
{
protected:
    TempHome home;
};

TEST_F(ViewCoordinatesTest, StartUpBindsTheLibraryAndTheReceiverFormatsThroughIt)
{
    auto program = std::make_unique<StartedProgram>();
    ASSERT_TRUE(program->started);
    CDorvView* view = program->view();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->GeoLib->available());
    EXPECT_EQ(projectCoordinates().Library(), view->GeoLib.get());

    // No system chosen: geographic coordinates with 11 decimals, on both paths.
    double x = 0.0;
    double y = 0.0;
    QString text;
    ASSERT_TRUE(acquisitionHooks().transformToProject(8.5, 50.25, x, y, text));
    EXPECT_EQ(acquisitionHooks().formatCoordinate(x, true, text), QStringLiteral("8.50000000000"));
    EXPECT_EQ(acquisitionHooks().formatCoordinate(y, true, text), QStringLiteral("50.25000000000"));
    EXPECT_EQ(view->TransformToProject(8.5, 50.25, x, y, text), 1);
    EXPECT_EQ(view->FormatCoordinate(y, 1, text), QStringLiteral("50.25000000000"));
    EXPECT_EQ(view->FormatCoordinate(y, 0, text), QStringLiteral("***"));

    program.reset();
    // With the view gone nothing reaches its library any more.
    EXPECT_EQ(projectCoordinates().Library(), nullptr);
    EXPECT_FALSE(acquisitionHooks().transformToProject(8.5, 50.25, x, y, text));
    EXPECT_EQ(acquisitionHooks().formatCoordinate(x, false, text), QStringLiteral("***"));
}

} // namespace
