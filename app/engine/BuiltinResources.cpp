#include "app/engine/BuiltinResources.h"

#include "resources/BuiltinArchive.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace Quilto {

namespace {

std::string lowered(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Single-byte insertions, deletions and substitutions that turn a into b.
std::size_t editDistance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

const std::size_t notClose = std::numeric_limits<std::size_t>::max();

// How many bytes a slip changed in what was meant, or notClose when it
// would have to change more than a third of it (one byte of a short word).
std::size_t slip(const std::string& typed, const std::string& meant)
{
    const std::size_t distance = editDistance(typed, meant);
    return distance <= std::max<std::size_t>(1, meant.size() / 3) ? distance : notClose;
}

// A resource name without letter case, split into folder and file name
// without extension.
struct NameParts {
    explicit NameParts(const std::string& name)
    {
        const std::string whole = lowered(name);
        const std::size_t slash = whole.rfind('/');
        folder = slash == std::string::npos ? "" : whole.substr(0, slash);
        const std::string file = whole.substr(slash == std::string::npos ? 0 : slash + 1);
        stem = file.substr(0, file.rfind('.'));
    }

    std::string folder, stem;
};

} // namespace

BuiltinResources::BuiltinResources() : buffer(builtinArchiveImage, builtinArchiveSize), stream(buffer), archive(stream)
{
}

BuiltinResources& BuiltinResources::shared()
{
    static BuiltinResources resources;
    return resources;
}

std::vector<std::string> BuiltinResources::names()
{
    std::vector<std::string> found;
    for (auto entry = archive.iterate(); entry->valid(); entry->next())
        found.push_back(entry->name());
    return found;
}

std::string BuiltinResources::nameList()
{
    std::string list;
    for (const std::string& entry : names())
        list += (list.empty() ? "" : ", ") + entry;
    return list;
}

std::vector<std::string> BuiltinResources::closestNames(const std::string& name)
{
    // Names far longer than any entry are no slip; this also bounds the work.
    if (name.size() > 256)
        return {};
    const NameParts wanted(name);
    std::size_t best = std::numeric_limits<std::size_t>::max();
    std::vector<std::string> closest;
    for (const std::string& entry : names()) {
        const NameParts offered(entry);
        // A folder left out is no slip; the extension plays no part.
        const std::size_t folder = wanted.folder.empty() ? 0 : slip(wanted.folder, offered.folder);
        const std::size_t stem = slip(wanted.stem, offered.stem);
        if (folder == notClose || stem == notClose)
            continue;
        if (folder + stem < best) {
            best = folder + stem;
            closest.clear();
        }
        if (folder + stem == best)
            closest.push_back(entry);
    }
    return closest;
}

} // namespace Quilto
