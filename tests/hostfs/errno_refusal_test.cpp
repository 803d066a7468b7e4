/*
 * Checks how refusalOfErrno turns an errno into an OpenResult. Values with a refusal of their own
 * give that refusal and a systemError of 0, while the others tried give kOther and keep the number
 * in systemError. The handle is -1 in both groups, so a caller can test it alone.
 */
#include "hostfs/errno_refusal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace ari2xls {
namespace {

TEST(HostFsErrnoRefusalTest, MapsEachErrnoToItsRefusal) {
  struct Case {
    int error;
    OpenRefusal refusal;
  };
  const Case cases[] = {
      {ENOENT, OpenRefusal::kNotFound},          {ENOTDIR, OpenRefusal::kNotFound},
      {EACCES, OpenRefusal::kAccessDenied},      {EPERM, OpenRefusal::kAccessDenied},
      {EROFS, OpenRefusal::kAccessDenied},       {EISDIR, OpenRefusal::kAccessDenied},
      {EMFILE, OpenRefusal::kTooManyFiles},      {ENFILE, OpenRefusal::kTooManyFiles},
      {ENAMETOOLONG, OpenRefusal::kInvalidName}, {EILSEQ, OpenRefusal::kInvalidName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    OpenResult result = refusalOfErrno(c.error);
    EXPECT_EQ(result.refusal, c.refusal);
    // The number is dropped once the refusal names the cause: ENOENT gives kNotFound and 0, not
    // kNotFound and ENOENT.
    EXPECT_EQ(result.systemError, 0u);
    EXPECT_EQ(result.handle, -1);
  }
}

TEST(HostFsErrnoRefusalTest, AnyOtherErrnoIsAnOpenFailureCarryingIt) {
  for (int error : {EAGAIN, ELOOP, EIO, ENOSPC, ETXTBSY, EBUSY, ENXIO, EOVERFLOW, EINVAL}) {
    SCOPED_TRACE(std::strerror(error));
    OpenResult result = refusalOfErrno(error);
    EXPECT_EQ(result.refusal, OpenRefusal::kOther);
    EXPECT_EQ(result.systemError, static_cast<uint32_t>(error));
    EXPECT_EQ(result.handle, -1);
  }
}

}  // namespace
}  // namespace ari2xls
