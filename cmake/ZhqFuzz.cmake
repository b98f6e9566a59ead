# ZHQ_FUZZ=ON (clang only) instruments the whole tree for libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer and adds the targets of fuzz/. Build only `fuzz-all` in such a
# tree (scripts/fuzz does): the tests and the program are configured but need not be compiled.
option(ZHQ_FUZZ "Build the libFuzzer targets of fuzz/ (clang only; build the fuzz-all target)" OFF)
if(ZHQ_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZHQ_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  if(ZHQ_SANITIZE)
    message(FATAL_ERROR "ZHQ_FUZZ already builds with the sanitizers: leave ZHQ_SANITIZE off")
  endif()
  set(ZHQ_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_compile_options(-fsanitize=fuzzer-no-link ${ZHQ_FUZZ_SANITIZERS})
  add_link_options(${ZHQ_FUZZ_SANITIZERS})
endif()
