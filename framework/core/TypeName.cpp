/*
 * Turns a type_info into a report name by demangling it and then rewriting the result step by step
 * into MSVC spelling, with std::string and the string map spelled out whole.
 */
#include "framework/core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace ZARV {

namespace {

const char* const stringName =
    "class std::basic_string<char,struct std::char_traits<char>,class std::allocator<char> >";

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that contains its own pattern
    // is not matched again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string demangle(const char* mangled)
{
    int status = 0;
    // The demangler allocates with malloc, hence free as the deleter.
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
}

} // namespace

std::string readableTypeName(const std::type_info& type)
{
    if (type == typeid(std::string))
        return stringName;
    std::string name = demangle(type.name());
    // Must run first: the next steps would alter the "__cxx11::" and ", " inside this pattern.
    replaceAll(name, "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", stringName);
    replaceAll(name, "std::__cxx11::", "std::");
    replaceAll(name, "unsigned long", "unsigned __int64");
    replaceAll(name, ", ", ",");
    return "class " + name;
}

template <>
std::string typeName<std::string>()
{
    return stringName;
}

template <>
std::string typeName<std::map<std::string, std::string>>()
{
    const std::string s = stringName;
    return "class std::map<" + s + "," + s + ",struct std::less<" + s + " >,class std::allocator<struct std::pair<" +
           s + " const ," + s + " > > >";
}

} // namespace ZARV
