#ifndef ARI2XLS_RECORDIO_FLOAT_ENVIRONMENT_H_
#define ARI2XLS_RECORDIO_FLOAT_ENVIRONMENT_H_

namespace ari2xls {

/// Sets the calling thread's floating-point environment: round to nearest, every exception
/// masked, no traps; overflow gives infinities and invalid operations NaNs without a message.
void setFloatEnvironment();

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_FLOAT_ENVIRONMENT_H_
