/*
 * Sorts the errno values of a failed open into a few refusal kinds, so that callers need not know
 * the host's codes.
 */
#include "hostfs/errno_refusal.h"

#include <cerrno>

namespace ari2xls {

OpenResult refusalOfErrno(int error) {
  OpenResult result;
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      result.refusal = OpenRefusal::kNotFound;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      // EISDIR comes from opening a directory for writing, and counts as denied access.
      result.refusal = OpenRefusal::kAccessDenied;
      break;
    case EMFILE:
    case ENFILE:
      result.refusal = OpenRefusal::kTooManyFiles;
      break;
    case ENAMETOOLONG:
    case EILSEQ:
      result.refusal = OpenRefusal::kInvalidName;
      break;
    default:
      result.refusal = OpenRefusal::kOther;
      result.systemError = static_cast<uint32_t>(error);
      break;
  }
  return result;
}

}  // namespace ari2xls
