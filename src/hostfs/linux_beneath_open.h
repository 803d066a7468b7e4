#ifndef ARI2XLS_HOSTFS_LINUX_BENEATH_OPEN_H_
#define ARI2XLS_HOSTFS_LINUX_BENEATH_OPEN_H_

#include <sys/types.h>

#include <string>

namespace ari2xls {

/// How an open is kept beneath its directory: by the kernel (openat2 with RESOLVE_BENEATH), or
/// by walking the components one by one with O_NOFOLLOW, which kernels without openat2 need.
enum class BeneathResolution { kKernel, kComponentWalk };

/// Opens `relative` (a host path) beneath the directory descriptor `root` with open(2)'s `flags`
/// and `mode`: the descriptor, or minus errno. Symbolic links are followed where they resolve
/// beneath `root`, absolute ones and those that climb out and back in included; a resolution
/// that would end up outside `root`, or an absolute `relative`, fails with -EXDEV. kKernel falls
/// back to the walk by itself where the kernel lacks openat2.
int openBeneath(int root, const std::string& relative, int flags, mode_t mode,
                BeneathResolution resolution = BeneathResolution::kKernel);

}  // namespace ari2xls

#endif  // ARI2XLS_HOSTFS_LINUX_BENEATH_OPEN_H_
