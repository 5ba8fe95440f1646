#include "app/commands/PegboardArgument.h"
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

} // namespace Quilto
