/*
 * Checks the parameter table at compile time and offers lookups and the default choice rule on it.
 */
#include "model/ParameterCatalogue.h"

#include <array>
#include <cmath>

namespace ostrel
{
namespace
{

constexpr bool catalogueIsConsistent()
{
    for (std::size_t i = 0; i < kDescriptors.size(); ++i)
    {
        const auto& row = kDescriptors[i];
        // The id must equal the row's index, so that descriptor(id) can index the table directly.
        if (static_cast<std::size_t>(row.id) != i)
            return false;
        // Discrete rows need at least two choices; continuous rows must have 0 steps.
        if (row.discrete ? row.steps < 2 : row.steps != 0)
            return false;
        // Label rows need exactly one label per choice; no other row may carry labels.
        if (row.text == ValueText::Label ? row.labels.size() != row.steps : !row.labels.empty())
            return false;
        // A quadratic comparison of keys, affordable because it runs only at compile time.
        for (std::size_t j = 0; j < i; ++j)
            if (kDescriptors[j].key == row.key)
                return false;
    }
    return true;
}
static_assert(catalogueIsConsistent(), "catalogue rows must be in id order with unique keys");

} // namespace

const ParameterDescriptor* parameterDescriptors() noexcept
{
    return kDescriptors.data();
}

const ParameterDescriptor* findParameter(std::string_view key) noexcept
{
    for (const auto& row : kDescriptors)
        if (row.key == key)
            return &row;
    return nullptr;
}

int defaultChoiceIndex(const ParameterDescriptor& descriptor) noexcept
{
    if (!descriptor.discrete || descriptor.steps < 2)
        return 0;
    const float scaled = static_cast<float>(descriptor.steps - 1) * descriptor.defaultValue;
    // This rounds ties to even, unlike choiceIndex(): 3 steps with default 0.25 gives 0.5, which
    // becomes index 0 here and 1 there.
    const int index = static_cast<int>(std::nearbyint(scaled)); // default rounding mode: ties to even
    const int last = descriptor.steps - 1;
    // Clamped because the default value itself is not limited to 0..1.
    return index < 0 ? 0 : (index > last ? last : index);
}

} // namespace ostrel
