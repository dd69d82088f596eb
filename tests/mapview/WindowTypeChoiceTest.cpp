/*
 * Pins down three small lookups behind the choice of a window type: the list offered for a
 * project, a type's place in that list, and the key that carries a type. The list tests share one
 * set of end values, where slot i stands for type 10 + i and only a slot with a flag for the
 * project type gets offered.
 */
#include "mapview/WindowTypeChoice.h"

#include "core/AlternativeValue.h"

#include <gtest/gtest.h>

namespace {

std::array<AlternativeValue, 10> endValues()
{
    std::array<AlternativeValue, 10> v{};
    v[0].Earthworks = 1; // type 10 in earthworks
    v[1].Asphalt = 1;    // type 11 in asphalt
    v[4].Asphalt = 1;
    v[4].Earthworks = 1; // type 14 in both
    return v;
}

} // namespace

TEST(WindowTypeChoiceTest, TheOfferedTypesFollowTheProjectTypeAndMarshallSwitch)
{
    struct Case
    {
        const char* legend;
        bool asphalt;
        bool marshall;
        std::vector<int> types;
    };
    const Case cases[] = {
        {"earthworks", false, false, {0, 1, 4, 5, 6, 8, 9, 10, 14}},
        {"earthworks ignore Marshall", false, true, {0, 1, 4, 5, 6, 8, 9, 10, 14}},
        {"asphalt with Marshall", true, true, {0, 1, 2, 3, 5, 6, 7, 8, 9, 11, 14}},
        {"asphalt without Marshall", true, false, {0, 1, 3, 5, 6, 7, 8, 9, 11, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(OfferedWindowTypes(c.asphalt, c.marshall, endValues()), c.types);
    }
}

TEST(WindowTypeChoiceTest, ATypeNoLongerOfferedShowsTheFirstItem)
{
    const std::vector<int> offered = OfferedWindowTypes(true, false, endValues());
    EXPECT_EQ(OfferedIndex(offered, 3), 2);
    // The list is 0, 1, 3, 5 and so on, so 3 sits at index 2, while 2 is missing and falls back to
    // index 0.
    EXPECT_EQ(OfferedIndex(offered, 2), 0) << "Marshall switched off: passes";
    EXPECT_EQ(OfferedIndex(offered, 14), 9);
    EXPECT_EQ(OfferedIndex(offered, 19), 0);
}

TEST(WindowTypeChoiceTest, TheFirstKeyOfTheWindowsTypeIsChecked)
{
    const std::array<int, 5> keys{1, 9, 9, 0, 12};
    // Keys 1 and 2 both hold 9; the lower index wins.
    EXPECT_EQ(KeyOfWindowType(keys, 9), 1);
    EXPECT_EQ(KeyOfWindowType(keys, 12), 4);
    EXPECT_EQ(KeyOfWindowType(keys, 5), 0) << "no key carries it: L1";
}
