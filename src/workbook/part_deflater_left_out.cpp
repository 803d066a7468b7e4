// The deflater of a build configured without zlib: nothing is deflated, so no workbook is ever
// written, and the front ends refuse --workbook before the run begins.

#include "workbook/part_deflater.h"

namespace ari2xls {

bool PartDeflater::available() { return false; }

PartDeflater::PartDeflater() = default;

PartDeflater::~PartDeflater() = default;

bool PartDeflater::deflate(std::string_view, std::span<const std::size_t>,
                           std::vector<DeflatedPiece>&, uint32_t& crc, std::string& reason) {
  crc = 0;
  outSize_ = 0;
  reason = "not available in this build";
  return false;
}

}  // namespace ari2xls
