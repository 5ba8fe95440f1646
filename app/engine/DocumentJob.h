#pragma once

#include "app/engine/Engine.h"

namespace Quilto {

// The building guide, its shopping list or the LaTeX instructions of patterns.
class DocumentJob {
public:
    DocumentJob(const DocumentOptions& options, DocumentKind kind, const EngineHost& host)
        : options(options), kind(kind), host(host)
    {
    }
    static void check(const DocumentOptions& options, DocumentKind kind);
    void run(const std::function<ZARV::WriteStream&()>& output);

private:
    // The options with a brand range's pitch and board, where the palette
    // states them and the caller chose neither; a notice says so.
    DocumentOptions sized(const Palette& beads) const;

    const DocumentOptions& options;
    const DocumentKind kind;
    const EngineHost& host;
};

} // namespace Quilto
