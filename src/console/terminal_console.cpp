// Terminal console adapter.
namespace ari2xls {}
