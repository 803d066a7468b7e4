#ifndef ARI2XLS_WORKBOOK_QUIET_LIBRARY_MESSAGES_H_
#define ARI2XLS_WORKBOOK_QUIET_LIBRARY_MESSAGES_H_

namespace ari2xls {

/// While alive, whatever the calling thread writes to the C library's standard error stream is
/// dropped: libxlsxwriter prints its own "[ERROR]" lines there, while the converter tells of a
/// workbook that cannot be written in one line of its own. What other threads write there, and
/// whatever is written to descriptor 2 directly, passes as before.
class QuietLibraryMessages {
 public:
  QuietLibraryMessages();
  ~QuietLibraryMessages();
  QuietLibraryMessages(const QuietLibraryMessages&) = delete;
  QuietLibraryMessages& operator=(const QuietLibraryMessages&) = delete;

 private:
  bool wasQuiet_;  ///< the thread was quiet already (an enclosing scope)
};

}  // namespace ari2xls

#endif  // ARI2XLS_WORKBOOK_QUIET_LIBRARY_MESSAGES_H_
