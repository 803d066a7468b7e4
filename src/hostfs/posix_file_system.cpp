// POSIX file-system adapter.
namespace ari2xls {}
