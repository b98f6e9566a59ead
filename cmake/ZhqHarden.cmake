# Debian's hardening for the optimised build the package is made from: glibc's checked string
# and memory functions. _FORTIFY_SOURCE needs optimisation, so a Debug build goes without;
# the sanitizer and fuzzing builds too, whose own checks the checked functions would bypass.
# The packaged programs' bindnow is in cmake/packaging.cmake.
if(NOT ZHQ_SANITIZE AND NOT ZHQ_FUZZ)
  add_compile_definitions($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
endif()
