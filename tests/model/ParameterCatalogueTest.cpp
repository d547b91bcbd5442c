#include "model/ParameterCatalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace ostrel;

TEST(ParameterCatalogue, HasFiftyTwoRowsInIdOrderWithUniqueKeys)
{
    const auto* rows = parameterDescriptors();
    std::set<std::string> keys;
    for (std::size_t i = 0; i < kParameterCount; ++i)
    {
        EXPECT_EQ(parameterIndex(rows[i].id), i);
        EXPECT_TRUE(keys.insert(std::string(rows[i].key)).second) << rows[i].key;
        EXPECT_GE(rows[i].defaultValue, 0.0f);
        EXPECT_LE(rows[i].defaultValue, 1.0f);
        if (rows[i].discrete)
            EXPECT_GE(rows[i].steps, 2);
        else
            EXPECT_EQ(rows[i].steps, 0);
    }
    EXPECT_EQ(rows[0].key, "synth.mode");
    EXPECT_EQ(rows[51].key, "output.ceiling");
    EXPECT_EQ(rows[51].name, "Ceiling");
}
