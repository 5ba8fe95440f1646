#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

namespace ZARV {

// Root of every failure the framework and the program raise. Each class keeps
// the data of its failure and formats its own one-line message on demand.
class Exception {
public:
    virtual void writeMessage(std::ostream& out) const = 0;
    virtual ~Exception() = default;
    virtual Exception* clone() const = 0;

    std::string message() const;
};

// Implements clone() for a final exception class.
template <class Derived, class Base = Exception>
class ExceptionBase : public Base {
public:
    using Base::Base;
    // The cast holds only if Derived is the object's own class. A class derived from Derived would
    // be cut down to Derived here, so it needs its own clone().
    Exception* clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
};

class WhatException : public Exception {
public:
    explicit WhatException(std::string message) : text(std::move(message)) {}
    void writeMessage(std::ostream& out) const override;
    Exception* clone() const override { return new WhatException(*this); }
    std::string text;
};

class StreamException : public WhatException {
public:
    using WhatException::WhatException;
    // Without this override the inherited clone() would return a plain WhatException, and the type
    // would be lost.
    Exception* clone() const override { return new StreamException(*this); }
};

class SupportException : public ExceptionBase<SupportException> {
public:
    explicit SupportException(std::string feature) : feature(std::move(feature)) {}
    void writeMessage(std::ostream& out) const override;
    std::string feature;
};

class IteratorException : public ExceptionBase<IteratorException> {
public:
    void writeMessage(std::ostream& out) const override;
};

class ParseException : public ExceptionBase<ParseException> {
public:
    ParseException(std::string text, std::string target) : text(std::move(text)), target(std::move(target)) {}
    void writeMessage(std::ostream& out) const override;
    std::string text, target;
};

namespace Text {
class ConversionException : public ExceptionBase<ConversionException> {
public:
    ConversionException(std::string text, std::string type) : text(std::move(text)), type(std::move(type)) {}
    void writeMessage(std::ostream& out) const override;
    std::string text, type;
};
} // namespace Text

class UnexpectedValueException : public ExceptionBase<UnexpectedValueException> {
public:
    // The message reads "value is not expectation", so both must fit that sentence: "ellipse" and
    // "finite centre and radii below 2^30" in CoverageShape::addEllipse.
    UnexpectedValueException(std::string value, std::string expectation)
        : value(std::move(value)), expectation(std::move(expectation))
    {
    }
    void writeMessage(std::ostream& out) const override;
    std::string value, expectation;
};

class UninitializedException : public ExceptionBase<UninitializedException> {
public:
    explicit UninitializedException(std::string subject) : subject(std::move(subject)) {}
    void writeMessage(std::ostream& out) const override;
    std::string subject;
};

class AccessException : public ExceptionBase<AccessException> {
public:
    // The reason follows the word "because" in the message, so it should be a clause without a
    // full stop.
    AccessException(std::string target, std::string reason) : target(std::move(target)), reason(std::move(reason)) {}
    void writeMessage(std::ostream& out) const override;
    std::string target, reason;
};

class SignalSizeException : public ExceptionBase<SignalSizeException> {
public:
    void writeMessage(std::ostream& out) const override;
};

class UnexpectedEndException : public ExceptionBase<UnexpectedEndException> {
public:
    explicit UnexpectedEndException(std::string expected) : expected(std::move(expected)) {}
    void writeMessage(std::ostream& out) const override;
    std::string expected;
};

// Values are printed as decimal numbers whatever T is (unsigned char included).
template <class T>
class BoundException : public Exception {
public:
    BoundException(T value, T bound) : value(value), bound(bound) {}
    void writeMessage(std::ostream& out) const override
    {
        // Unary plus promotes small integer types to int: an unsigned char of 65 prints as 65, not
        // as A.
        out << "Value (" << +value << ") out of bound (" << +bound << "). ";
    }
    Exception* clone() const override { return new BoundException(*this); }
    T value, bound;
};

template <class T>
class SpaceException : public BoundException<T> {
public:
    SpaceException(T requested, T available) : BoundException<T>(requested, available) {}
    void writeMessage(std::ostream& out) const override
    {
        // The base stores the request as value and the available space as bound; this-> is needed
        // because the base depends on T.
        out << "More space requested (" << +this->value << ") than what is available (" << +this->bound << "). ";
    }
    Exception* clone() const override { return new SpaceException(*this); }
};

template <class T>
class NotFoundException : public Exception {
public:
    NotFoundException(T item, std::string place) : item(std::move(item)), place(std::move(place)) {}
    // T needs an output operator. There is no promotion here, so a char is printed as a character.
    void writeMessage(std::ostream& out) const override { out << "Could not find " << item << " in " << place << ". "; }
    Exception* clone() const override { return new NotFoundException(*this); }
    T item;
    std::string place;
};

class AllocateException : public ExceptionBase<AllocateException> {
public:
    explicit AllocateException(std::string resource) : resource(std::move(resource)) {}
    void writeMessage(std::ostream& out) const override;
    std::string resource;
};

class ReleaseException : public ExceptionBase<ReleaseException> {
public:
    explicit ReleaseException(std::string resource) : resource(std::move(resource)) {}
    void writeMessage(std::ostream& out) const override;
    std::string resource;
};

// A standard exception carried through the framework's reporting.
class CppException : public ExceptionBase<CppException> {
public:
    // Holds strings only, so it does not depend on the standard exception staying alive.
    CppException(std::string what, std::string type) : what(std::move(what)), type(std::move(type)) {}
    void writeMessage(std::ostream& out) const override;
    std::string what, type;
};

class ArchiveImpairedException : public Exception {
public:
    explicit ArchiveImpairedException(std::uint32_t state, const Exception* previous = nullptr);
    // Written out because previous is a unique_ptr, which cannot be copied, while clone() needs a
    // copy constructor. Declaring it also means that moves fall back to this deep copy.
    ArchiveImpairedException(const ArchiveImpairedException& other);
    ArchiveImpairedException& operator=(const ArchiveImpairedException& other);
    void writeMessage(std::ostream& out) const override;
    Exception* clone() const override { return new ArchiveImpairedException(*this); }

    // Static, so a state can be named without an exception; numbers above 7 give "not recognized".
    static const char* stateName(std::uint32_t state);

    std::uint32_t state;
    // Owned and null when nothing came before; the virtual destructor of Exception lets it hold
    // any derived class.
    std::unique_ptr<Exception> previous;
};

// The codecs' exceptions: reports spell out this namespace, so it stays
// although the codecs have namespaces of their own.
namespace Migration {

class InsufficientMetaException : public WhatException {
public:
    using WhatException::WhatException;
    Exception* clone() const override { return new InsufficientMetaException(*this); }
};

// Unrelated to the StreamException of the outer namespace: a handler for that one or for
// WhatException does not catch it, and inside Migration the plain name means this class.
class StreamException : public ExceptionBase<StreamException> {
public:
    void writeMessage(std::ostream& out) const override;
};

class FormatException : public ExceptionBase<FormatException> {
public:
    // The message is "format : detail" with nothing added at the end.
    FormatException(std::string format, std::string detail) : format(std::move(format)), detail(std::move(detail)) {}
    void writeMessage(std::ostream& out) const override;
    std::string format, detail;
};

} // namespace Migration

// "ZARV " + dynamic type name [+ location] + ": " + message + line feed.
void writeReport(const Exception& exception, std::ostream& out);

} // namespace ZARV
