# ZHQ_SANITIZE=ON builds every target of the project (libraries, tests, benchmarks, the program)
# with AddressSanitizer and UndefinedBehaviorSanitizer. Any finding stops the program, so that a
# test under the sanitizer lane fails on the first report instead of logging it and passing.
# Set once here for the whole tree, never per target: a half-instrumented link hides faults.
option(ZHQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer (CI's sanitizer lane)" OFF)
if(ZHQ_SANITIZE)
  set(ZHQ_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_compile_options(${ZHQ_SANITIZE_FLAGS})
  add_link_options(${ZHQ_SANITIZE_FLAGS})
endif()
