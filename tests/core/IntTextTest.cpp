#include "IntText.h"
#include "ErrorOf.h"
#include "Errors.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct TGoodCase
{
    const char* Text;
    int32_t Value;
};

class StrToIntReads : public testing::TestWithParam<TGoodCase>
{ };

TEST_P(StrToIntReads, Value)
{
    EXPECT_EQ(StrToInt(GetParam().Text), GetParam().Value);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrToIntReads,
    testing::Values(TGoodCase { "0", 0 }, TGoodCase { "7", 7 }, TGoodCase { "07", 7 },
        TGoodCase { "  42", 42 }, TGoodCase { "+5", 5 }, TGoodCase { "-12", -12 },
        TGoodCase { "2147483647", INT32_MAX }, TGoodCase { "-2147483648", INT32_MIN },
        TGoodCase { "$10", 16 }, TGoodCase { "x1f", 31 }, TGoodCase { "X1F", 31 },
        TGoodCase { "0x10", 16 }, TGoodCase { "0XfF", 255 }, TGoodCase { " $7FFFFFFF", INT32_MAX },
        TGoodCase { "$FFFFFFFF", -1 }, TGoodCase { "$80000000", INT32_MIN },
        TGoodCase { "$000000010", 16 }, TGoodCase { "65536", 65536 }));

class StrToIntRefuses : public testing::TestWithParam<const char*>
{ };

TEST_P(StrToIntRefuses, WithTheWholeText)
{
    const std::string text = GetParam();
    try {
        StrToInt(text);
        FAIL() << "accepted '" << text << "'";
    } catch (const EConvertError& error) {
        // Quoted whole: a line break or tab shows escaped, as QuotedText shows it.
        EXPECT_EQ(error.Message, "'" + QuotedText(text) + "' is not a valid integer value");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrToIntRefuses,
    testing::Values("", " ", "x", "12 ", "1\n", "\t1", "+", "-", "--1", "+-1", "1-", "2147483648",
        "-2147483649", "99999999999", "$", "0x", "$100000000", "-$10", "+0x10", "$G", "1.5", "1e3",
        "12a"));

TEST(IntToStr, PlainDecimal)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(104), "104");
    EXPECT_EQ(IntToStr(-8), "-8");
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
    EXPECT_EQ(IntToStr(65535), "65535");
}

TEST(IntToStr, RoundTripsThroughStrToInt)
{
    for (const int32_t value : { 0, 1, -1, 16, 800, -2147483647 - 1, 2147483647 })
        EXPECT_EQ(StrToInt(IntToStr(value)), value);
}

}

TEST(QuotedText, CutsLongTextsEscapesControlsAndReplacesWhatIsNoText)
{
    const std::string a40(40, 'a');
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "12a", "12a" },
        { "\xC3\xA9t\xC3\xA9 \\ \"x\"", "\xC3\xA9t\xC3\xA9 \\ \"x\"" },
        { "\r\n8\t", "\\r\\n8\\t" },
        { a40, a40 },
        { a40 + "b", a40 + "..." },
        { std::string(10000000, '9'), std::string(40, '9') + "..." },
        // Forty characters, not forty bytes.
        { std::string(20, 'x') + "\xC3\xA9\xE2\x82\xAC" + std::string(30, 'y'),
            std::string(20, 'x') + "\xC3\xA9\xE2\x82\xAC" + std::string(18, 'y') + "..." },
        { std::string("1\0\x1b\x7f", 4), "1\\u0000\\u001B\\u007F" },
        // Characters that turn the text around or hide in it.
        { "abc\xE2\x80\xAE"
          "def",
            "abc\\u202Edef" },
        { "\xD8\x9C|\xE2\x80\x8B|\xE2\x80\x8F|\xE2\x80\xA8|\xE2\x81\xA6|\xE2\x81\xA9|\xE2\x81\xAF|"
          "\xEF\xBB\xBF",
            "\\u061C|\\u200B|\\u200F|\\u2028|\\u2066|\\u2069|\\u206F|\\uFEFF" },
        // Their neighbours stay as they are.
        { "\xE2\x80\x90\xE2\x80\xAF\xE2\x81\x9F\xE2\x81\xB0",
            "\xE2\x80\x90\xE2\x80\xAF\xE2\x81\x9F\xE2\x81\xB0" },
        // An escape counts as one character.
        { std::string(39, 'z') + "\x01\x02", std::string(39, 'z') + "\\u0001..." },
        { "\xC2\x85 \xE9 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82",
            "\\u0085 \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD "
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
            "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD" },
    };
    for (const auto& [text, quoted] : cases)
        EXPECT_EQ(QuotedText(text), quoted) << text.substr(0, 60);
    EXPECT_EQ(ErrorOf([&] { StrToInt(std::string(1000000, '7')); }),
        "'" + std::string(40, '7') + "...' is not a valid integer value");
}
