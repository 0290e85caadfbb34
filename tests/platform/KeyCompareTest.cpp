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
