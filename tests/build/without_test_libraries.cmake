# cmake -DSOURCE=<source tree> -DWORK=<scratch folder> -DGENERATOR=<generator>
#       -P without_test_libraries.cmake
# Configures the project with GoogleTest and Google Benchmark hidden, as on a machine that
# has only a compiler and CMake.
set(hidden -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

# configure(<name> <expected: PASS or FAIL> <output variable> <arguments>...)
function(configure name expected out)
  set(dir ${WORK}/${name})
  file(REMOVE_RECURSE ${dir})
  execute_process(COMMAND ${CMAKE_COMMAND} ${ARGN} ${hidden} -G ${GENERATOR}
                  WORKING_DIRECTORY ${SOURCE}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(expected STREQUAL "PASS" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: configuring failed:\n${text}")
  elseif(expected STREQUAL "FAIL")
    if(rc EQUAL 0)
      message(FATAL_ERROR "${name}: configuring succeeded although a library is missing:\n${text}")
    endif()
    # CMake's own words for a required package that may not be found.
    if(NOT text MATCHES "find_package for module (GTest|benchmark) called with REQUIRED")
      message(FATAL_ERROR "${name}: configuring failed for another reason:\n${text}")
    endif()
  endif()
  set(${out} "${text}" PARENT_SCOPE)
  file(REMOVE_RECURSE ${dir})
endfunction()

# The README's plain build: the programs only, and why the rest is left out.
configure(plain PASS text -S ${SOURCE} -B ${WORK}/plain -DCMAKE_BUILD_TYPE=Release)
foreach(want "GTest not found: the tests are not built"
             "benchmark not found: the benchmarks are not built")
  string(FIND "${text}" "${want}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "plain: no \"${want}\" in:\n${text}")
  endif()
endforeach()

# Asked for explicitly, the missing library is a configure error.
configure(tests_on FAIL text -S ${SOURCE} -B ${WORK}/tests_on -DPARTSCORE_TESTS=ON
          -DPARTSCORE_BENCH=OFF)
configure(bench_on FAIL text -S ${SOURCE} -B ${WORK}/bench_on -DPARTSCORE_TESTS=OFF
          -DPARTSCORE_BENCH=ON)

# The presets (and so tools/run-tests) require both.
foreach(preset release asan)
  configure(preset_${preset} FAIL text --preset ${preset} -B ${WORK}/preset_${preset})
endforeach()
