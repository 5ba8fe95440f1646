/*
 * Takes the pegboard's type and its size as one parameter, the type first.
 */
#include "app/PegboardArgument.h"

namespace Quilto {

namespace {

std::string pegboardDescription()
{
    return "pegboard types are square | hex | circle";
}

} // namespace

PegboardArgument::PegboardArgument(bool required) : parameter(type, required, pegboardDescription())
{
    parameter.values.push_back(&size);
}

} // namespace Quilto
