# Scores a generated world with scorecomplexity and with the plain recursion
# (reference_scorer_tool) and compares the result files byte for byte, for several budgets and
# both settings of the reciprocal heuristic.
#   cmake -DGENWORLD=... -DSCORER=... -DREFERENCE=... -DWORK=... -DSEED=... -DCONCEPTS=...
#         -DARGS="genworld arguments" -P compare_search.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${GENWORLD} --dir ${WORK} --concepts ${CONCEPTS} --seed ${SEED} ${args}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "genworld failed: ${rc}")
endif()
set(tables enumind.txt cxc.txt dep.txt cx.txt rmat.txt)
foreach(setting "10000 1" "0 1" "-1 1" "3 0" "40 1" "10000 0")
  separate_arguments(s UNIX_COMMAND "${setting}")
  list(GET s 0 nsearch)
  list(GET s 1 rheuristic)
  execute_process(COMMAND ${SCORER} --enumindfile=enumind.txt --cxcfile=cxc.txt --depfile=dep.txt
                          --cxfile=cx.txt --rmatfile=rmat.txt --partfile=partitions.txt
                          --outfile=new.out --nsearch=${nsearch} --rheuristic=${rheuristic}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "scorecomplexity (nsearch ${nsearch}) failed: ${rc} ${err}")
  endif()
  execute_process(COMMAND ${REFERENCE} ${tables} partitions.txt reference.out ${nsearch}
                          ${rheuristic}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "reference_scorer_tool (nsearch ${nsearch}) failed: ${rc}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/new.out ${WORK}/reference.out
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "result files differ at nsearch ${nsearch} rheuristic ${rheuristic}: "
                        "${WORK}/new.out ${WORK}/reference.out")
  endif()
endforeach()
