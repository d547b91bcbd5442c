/*
 * Looks sound contracts up in the fixed kContracts table by exact id, and gives its first entry as
 * the baseline.
 */
#include "model/SoundContract.h"

namespace ostrel
{

const SoundContract* findSoundContract(std::string_view id) noexcept
{
    for (const auto& contract : kContracts)
        if (contract.id == id)
            return &contract;
    return nullptr;
}

const SoundContract& baselineSoundContract() noexcept
{
    return kContracts[0];
}

} // namespace ostrel
