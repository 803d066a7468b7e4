#ifndef ARI2XLS_RECORDIO_DIVISION_CHECK_H_
#define ARI2XLS_RECORDIO_DIVISION_CHECK_H_

namespace ari2xls {

/// Ends the run with diagnostic 201 unless the processor divides 4195835 by 3145727 correctly.
void checkDivisionFlaw();

}  // namespace ari2xls

#endif  // ARI2XLS_RECORDIO_DIVISION_CHECK_H_
