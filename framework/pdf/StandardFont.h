#pragma once

#include <string_view>

namespace ZARV::Pdf {

// Two of the fonts every PDF reader has, so that nothing is embedded. Text
// is WinAnsiEncoding, which holds Latin-1 from 0xA0 on.
enum class StandardFont { Helvetica, HelveticaBold };

const char* baseFontName(StandardFont font);
// The advance of the text at the given size, from the fonts' published metrics.
double textWidth(StandardFont font, double size, std::string_view text);

} // namespace ZARV::Pdf
