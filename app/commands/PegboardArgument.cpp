#include "app/commands/PegboardArgument.h"

#include <iostream>

namespace Quilto {

namespace {

std::string pegboardDescription()
{
    std::string text = "pegboard types are ";
    for (std::uint32_t i = 0; i < patternTypeCount; ++i)
        text += (i == 0 ? "" : " | ") + std::string(patternTypeNames[i]);
    return text;
}

} // namespace

PegboardArgument::PegboardArgument(bool required) : parameter(type, required, pegboardDescription())
{
    parameter.values.push_back(&size);
}

bool PegboardArgument::patternType(PatternType& result) const
{
    result = typeFromName(type.value);
    if (result < patternTypeCount)
        return true;
    std::cerr << "Pegboard type " << type.value << " is not supported. " << std::endl;
    return false;
}

} // namespace Quilto
