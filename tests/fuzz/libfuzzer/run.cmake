# Builds the libFuzzer programs with clang and runs each for QB_FUZZ_SECONDS from the
# committed corpus. New inputs go to a scratch folder in the build tree, never the source.


# A trivial fuzzer first: without the runtime there is nothing to run.
set(probe ${QB_FUZZ_BINARY_DIR}/probe)
file(MAKE_DIRECTORY ${probe})
file(WRITE ${probe}/probe.cpp
  "#include <cstdint>\n#include <cstddef>\nextern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
execute_process(COMMAND ${QB_CLANGXX} -fsanitize=fuzzer,address ${probe}/probe.cpp -o ${probe}/probe
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message("libFuzzer is not available: ${QB_CLANGXX} cannot link a fuzzer")
  return()
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${QB_SOURCE_DIR}/tests/fuzz/libfuzzer -B ${QB_FUZZ_BINARY_DIR}
    -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DCMAKE_C_COMPILER=${QB_CLANG} -DCMAKE_CXX_COMPILER=${QB_CLANGXX}
    -DQB_SOURCE_DIR=${QB_SOURCE_DIR} "-DQB_LIBS=${QB_LIBS}" -DQB_BUNDLE_DIR=${QB_BUNDLE_DIR}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the fuzz build failed")
endif()
# At most three compilers at once: the machine is shared with the rest of the suite.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
if(cores GREATER 3)
  set(cores 3)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${QB_FUZZ_BINARY_DIR} --parallel ${cores} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the fuzzers failed")
endif()

set(ENV{ASAN_OPTIONS} "detect_leaks=1:abort_on_error=0")
set(ENV{UBSAN_OPTIONS} "print_stacktrace=1:halt_on_error=1")
foreach(pair "message_fuzzer;message" "frame_fuzzer;frame" "plist_fuzzer;plist" "archive_fuzzer;archive"
             "notice_fuzzer;notice" "import_fuzzer;import" "detector_fuzzer;detector" "weather_fuzzer;weather")
  list(GET pair 0 fuzzer)
  list(GET pair 1 corpus)
  set(scratch ${QB_FUZZ_BINARY_DIR}/scratch-${corpus})
  file(REMOVE_RECURSE ${scratch})
  file(MAKE_DIRECTORY ${scratch})
  execute_process(
    COMMAND ${QB_FUZZ_BINARY_DIR}/${fuzzer} -max_total_time=${QB_FUZZ_SECONDS} -timeout=10
            -rss_limit_mb=2048 -max_len=4096 -artifact_prefix=${QB_FUZZ_BINARY_DIR}/${corpus}-
            ${scratch} ${QB_SOURCE_DIR}/tests/fuzz/corpus/${corpus}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${fuzzer} found a failure (see the artifact in ${QB_FUZZ_BINARY_DIR})")
  endif()
  message("${fuzzer}: no failure in ${QB_FUZZ_SECONDS} s")
endforeach()
