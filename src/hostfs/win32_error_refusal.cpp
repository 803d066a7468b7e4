#include "hostfs/win32_error_refusal.h"

#include <windows.h>

namespace ari2xls {

OpenResult refusalOfWindowsError(uint32_t error) {
  OpenResult result;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:  // a file on the way where a folder should be
      result.refusal = OpenRefusal::kNotFound;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_READ_ONLY:
      result.refusal = OpenRefusal::kAccessDenied;
      break;
    case ERROR_TOO_MANY_OPEN_FILES:
      result.refusal = OpenRefusal::kTooManyFiles;
      break;
    case ERROR_INVALID_DRIVE:
      result.refusal = OpenRefusal::kInvalidDrive;
      break;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
    case ERROR_NO_UNICODE_TRANSLATION:
      result.refusal = OpenRefusal::kInvalidName;
      break;
    default:
      // A sharing violation among them: another program has the file open in a way that the
      // sharing for reading only does not allow, which is an open failure, never access denied
      // (that would start the read-only retry).
      result.refusal = OpenRefusal::kOther;
      result.systemError = error;
      break;
  }
  return result;
}

}  // namespace ari2xls
