#include "KeyCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(KeyCompare, DigitKeysCompareCharacterByCharacter)
{
    std::vector<std::string> keys = { "8", "16", "104", "-8", "0", "-16", "1000" };
    std::sort(keys.begin(), keys.end(),
        [](const std::string& a, const std::string& b) { return CompareKeys(a, b) < 0; });
    EXPECT_EQ(keys, (std::vector<std::string> { "-16", "-8", "0", "1000", "104", "16", "8" }));
}

TEST(KeyCompare, EqualOnlyForTheSameTextIgnoringCase)
{
    EXPECT_EQ(CompareKeys("16", "16"), 0);
    EXPECT_NE(CompareKeys("16", "160"), 0);
    EXPECT_EQ(CompareKeys("abc", "ABC"), 0);
    EXPECT_LT(CompareKeys("", "0"), 0);
    EXPECT_GT(CompareKeys("9", "10"), 0);
}

}

namespace {

int Sign(int64_t v)
{
    return (v > 0) - (v < 0);
}

TEST(KeyRank, OrdersPositionsAsCompareKeysOrdersTheirTexts)
{
    std::vector<int32_t> positions = { 0, 1, 8, 10, 16, 100, 104, 1000, 9, 99, 19, 2, 20, 200,
        2147483647, -2147483647 - 1, -1, -10, -8, -16, -104, 1000000000, 999999999, 2000000000 };
    uint32_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const auto value = static_cast<int32_t>(seed);
        positions.push_back(i % 3 == 0 ? value : value % (i % 2 ? 100000 : 1000));
    }
    for (const int32_t a : positions)
        for (size_t j = 0; j < positions.size(); j += 7) {
            const int32_t b = positions[j];
            const int byText = Sign(CompareKeys(std::to_string(a), std::to_string(b)));
            const int byRank = KeyRank(a) < KeyRank(b) ? -1 : (KeyRank(a) > KeyRank(b) ? 1 : 0);
            ASSERT_EQ(byRank, byText) << a << " vs " << b;
        }
}

}
