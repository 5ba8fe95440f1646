/*
 * Maps a type to its name at compile time where a specialisation exists, and through typeid and
 * readableTypeName otherwise. The built-in types have fixed strings, so their names do not depend
 * on what type_info holds.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <typeinfo>

namespace ZARV {

// Readable type names in the form the reports use: "class "
// plus the qualified name, MSVC spellings for the built-in types.
std::string readableTypeName(const std::type_info& type);

template <class T>
std::string typeName()
{
    return readableTypeName(typeid(T));
}

// A full specialisation is an ordinary function, so it needs inline to be defined in a header
// included more than once.
template <>
inline std::string typeName<unsigned char>()
{
    return "unsigned char";
}
template <>
inline std::string typeName<signed char>()
{
    return "signed char";
}
template <>
inline std::string typeName<char>()
{
    return "char";
}
template <>
inline std::string typeName<short>()
{
    return "short";
}
template <>
inline std::string typeName<unsigned short>()
{
    return "unsigned short";
}
template <>
inline std::string typeName<int>()
{
    return "int";
}
template <>
inline std::string typeName<unsigned int>()
{
    return "unsigned int";
}
template <>
inline std::string typeName<float>()
{
    return "float";
}
template <>
inline std::string typeName<double>()
{
    return "double";
}
template <>
inline std::string typeName<bool>()
{
    return "bool";
}
template <>
inline std::string typeName<std::uint64_t>()
{
    return "unsigned __int64";
}
template <>
inline std::string typeName<std::int64_t>()
{
    return "__int64";
}
// Declared ahead of use, since otherwise a caller would instantiate the general template for these
// types.
template <>
std::string typeName<std::string>();
template <>
std::string typeName<std::map<std::string, std::string>>();

} // namespace ZARV
