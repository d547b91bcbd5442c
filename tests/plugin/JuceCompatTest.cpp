/*
 * Checks that the compatibility font helper gives back the typeface name, height and bold flag it
 * was asked for, with a bold and a plain case.
 */
#include "plugin/JuceCompat.h"

#include <gtest/gtest.h>

namespace
{

TEST(JuceCompat, MakesFontsOfTheAskedHeightAndWeight)
{
    const auto bold = gravlox::compat::makeFont("Helvetica Neue", 14.0f, true);
    EXPECT_EQ(bold.getTypefaceName(), "Helvetica Neue");
    EXPECT_FLOAT_EQ(bold.getHeight(), 14.0f);
    EXPECT_TRUE(bold.isBold());

    const auto plain = gravlox::compat::makeFont("Helvetica Neue", 11.5f, false);
    EXPECT_FLOAT_EQ(plain.getHeight(), 11.5f);
    EXPECT_FALSE(plain.isBold());
}

} // namespace
