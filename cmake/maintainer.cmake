# The maintainer of the packages: -DARI2XLS_PACKAGE_MAINTAINER="Name <address>", or the Debian
# convention's DEBFULLNAME and DEBEMAIL of whoever configures the build. The packages name them,
# and --help ends with the address as where to report bugs (ARI2XLS_BUG_ADDRESS).
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(ARI2XLS_DEFAULT_MAINTAINER "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(ARI2XLS_DEFAULT_MAINTAINER "ari2xls maintainers <ari2xls@example.org>")
endif()
set(ARI2XLS_PACKAGE_MAINTAINER "${ARI2XLS_DEFAULT_MAINTAINER}"
    CACHE STRING "The package's maintainer, \"Name <address>\"")
# The address between the angle brackets, or the whole entry where it has none.
if(ARI2XLS_PACKAGE_MAINTAINER MATCHES "<([^>]+)>")
  set(ARI2XLS_BUG_ADDRESS "${CMAKE_MATCH_1}")
else()
  set(ARI2XLS_BUG_ADDRESS "${ARI2XLS_PACKAGE_MAINTAINER}")
endif()
