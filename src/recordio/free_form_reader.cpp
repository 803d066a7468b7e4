#include "recordio/free_form_reader.h"

#include <cstdlib>

namespace ari2xls {

// Placeholder until the reader is built.
void FreeFormReader::startStatement(int) { std::abort(); }
void FreeFormReader::readInt16(int16_t&) { std::abort(); }
void FreeFormReader::readReal32(float&) { std::abort(); }
void FreeFormReader::readText(std::span<char>) { std::abort(); }
void FreeFormReader::finishStatement() { std::abort(); }

}  // namespace ari2xls
