#include "framework/core/Exception.h"

#include "framework/core/TypeName.h"

#include <sstream>

namespace ZARV {

std::string Exception::message() const
{
    // Only the text of writeMessage, without the type, location and line feed that writeReport
    // adds.
    std::ostringstream out;
    writeMessage(out);
    return out.str();
}

void WhatException::writeMessage(std::ostream& out) const { out << text; }

void SupportException::writeMessage(std::ostream& out) const { out << "No support for " << feature << ". "; }

void IteratorException::writeMessage(std::ostream& out) const { out << "Invalid iterator. "; }

void ParseException::writeMessage(std::ostream& out) const
{
    out << "String \"" << text << "\" could not be parsed into \"" << target << "\". ";
}

void Text::ConversionException::writeMessage(std::ostream& out) const
{
    out << "Failed to convert \"" << text << "\" to " << type << ".";
}

void UnexpectedValueException::writeMessage(std::ostream& out) const
{
    out << value << " is not " << expectation << ". ";
}

void UninitializedException::writeMessage(std::ostream& out) const { out << subject << " not initialized. "; }

void AccessException::writeMessage(std::ostream& out) const
{
    out << "Failed to access " << target << " because " << reason << ". ";
}

void SignalSizeException::writeMessage(std::ostream& out) const { out << "Missmatching signal size. "; }

void UnexpectedEndException::writeMessage(std::ostream& out) const
{
    out << "Unexpected end, expected " << expected << ".";
}

void AllocateException::writeMessage(std::ostream& out) const { out << "Failed to allocate " << resource << ". "; }

void ReleaseException::writeMessage(std::ostream& out) const { out << "Failed to release " << resource << ". "; }

void CppException::writeMessage(std::ostream& out) const { out << "Wrapped C++ exception (" << type << "): " << what; }

// Keeps a clone, so the caller's exception may end before this one; null means there was none.
ArchiveImpairedException::ArchiveImpairedException(std::uint32_t state, const Exception* previous)
    : state(state), previous(previous ? previous->clone() : nullptr)
{
}

ArchiveImpairedException::ArchiveImpairedException(const ArchiveImpairedException& other)
    : Exception(other), state(other.state), previous(other.previous ? other.previous->clone() : nullptr)
{
}

ArchiveImpairedException& ArchiveImpairedException::operator=(const ArchiveImpairedException& other)
{
    if (this != &other) {
        Exception::operator=(other);
        state = other.state;
        // The clone is made before reset() deletes the old exception.
        previous.reset(other.previous ? other.previous->clone() : nullptr);
    }
    return *this;
}

const char* ArchiveImpairedException::stateName(std::uint32_t state)
{
    // The position in the table is the state's number, so the order must not change: 0 is NORMAL,
    // 7 is CRC_MISSMATCH.
    static const char* const names[] = {
        "NORMAL",         "INCOMPLETE_LEADER", "INCOMPLETE_HEADER", "INCOMPLETE_TRAILER",
        "INVALID_LEADER", "FUTURE_LEADER",     "INVALID_TRAILER",   "CRC_MISSMATCH"};
    return state < 8 ? names[state] : "not recognized";
}

void ArchiveImpairedException::writeMessage(std::ostream& out) const
{
    out << "Archive impaired, ";
    // State 0 names no index. State 7 without a previous exception gives "Archive impaired, end of
    // index CRC_MISSMATCH, modification prohibited. ".
    if (state != 0)
        out << "end of index " << stateName(state) << ", ";
    out << "modification prohibited. ";
    if (previous) {
        out << "\n  Previous exception ";
        // Brings its own line feed, so a message with a previous exception ends in one.
        writeReport(*previous, out);
    }
}

void Migration::StreamException::writeMessage(std::ostream& out) const
{
    out << "Migrator was not associated with a stream. ";
}

void Migration::FormatException::writeMessage(std::ostream& out) const { out << format << " : " << detail; }

void writeReport(const Exception& exception, std::ostream& out)
{
    out << "ZARV " << readableTypeName(typeid(exception));
    out << ": ";
    exception.writeMessage(out);
    out << '\n';
}

} // namespace ZARV
