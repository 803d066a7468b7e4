#include "recordio/float_environment.h"

#include <cfenv>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace ari2xls {

void setFloatEnvironment() {
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
  fedisableexcept(FE_ALL_EXCEPT);
#endif
#if defined(__SSE__) || defined(__x86_64__)
  // The SSE unit also has a denormal-operand condition outside FE_ALL_EXCEPT, and modes that
  // flush tiny results to zero; mask the one and clear the others so that tiny results stay
  // denormals.
  constexpr unsigned kDenormalMask = 0x0100;
  constexpr unsigned kDenormalsAreZero = 0x0040;
  constexpr unsigned kFlushToZero = 0x8000;
  constexpr unsigned kDenormalFlag = 0x0002;
  unsigned csr = _mm_getcsr();
  csr |= kDenormalMask;
  csr &= ~(kDenormalsAreZero | kFlushToZero | kDenormalFlag);
  _mm_setcsr(csr);
#endif
}

}  // namespace ari2xls
