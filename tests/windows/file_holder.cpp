// A Windows console program of the tests' own that holds a file open as another program would,
// with the share mode it names, so that the end-to-end tests see how the converter meets a file
// that Windows refuses to share:
//
//   file_holder PATH [read|write|delete]...
//
// It opens PATH (which must exist) for reading and writing, letting other programs open it only
// for what the further arguments name (nothing at all without them), writes "held" and a line
// end to its standard output, and keeps the file open until its standard input ends. It ends
// with status 0, or 1 with a line on standard error when PATH cannot be opened. Its standard
// output is in binary mode, so that the line end is the "\n" the test waits for and no "\r\n".

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  if (argc < 2) {
    std::fputs("usage: file_holder PATH [read|write|delete]...\n", stderr);
    return 2;
  }
  DWORD share = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "read") == 0) {
      share |= FILE_SHARE_READ;
    } else if (std::strcmp(argv[i], "write") == 0) {
      share |= FILE_SHARE_WRITE;
    } else if (std::strcmp(argv[i], "delete") == 0) {
      share |= FILE_SHARE_DELETE;
    } else {
      std::fprintf(stderr, "file_holder: unknown share mode %s\n", argv[i]);
      return 2;
    }
  }
  // The path arrives in the code page of the program's arguments; the wide form is what
  // CreateFileW takes.
  int length = MultiByteToWideChar(CP_ACP, 0, argv[1], -1, nullptr, 0);
  std::wstring path(length > 0 ? length : 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path.data(), length);
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "file_holder: %s cannot be opened (error %lu)\n", argv[1],
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  char buffer[256];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  CloseHandle(file);
  return 0;
}
