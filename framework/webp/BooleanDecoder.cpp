/*
 * Starts decoding by loading the first bytes; the data stays borrowed.
 */
#include "framework/webp/BooleanDecoder.h"

namespace ZARV::Webp {

BooleanDecoder::BooleanDecoder(const std::uint8_t* data, std::size_t size) : next(data), end(data + size) { refill(); }

} // namespace ZARV::Webp
