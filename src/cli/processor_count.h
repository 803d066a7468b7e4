#ifndef ARI2XLS_CLI_PROCESSOR_COUNT_H_
#define ARI2XLS_CLI_PROCESSOR_COUNT_H_

namespace ari2xls {

/// How many processors the process may run on (its affinity, not the machine's count, so that a
/// converter started under taskset or in a container's share keeps to it); at least 1.
unsigned usableProcessorCount();

}  // namespace ari2xls

#endif  // ARI2XLS_CLI_PROCESSOR_COUNT_H_
