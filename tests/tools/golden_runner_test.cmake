cmake_minimum_required(VERSION 3.25)
# Checks the golden runner itself: an absent stream golden means "must be empty", a mismatch
# leaves the actual text as <stream>.new, and UPDATE_GOLDEN=1 writes only non-empty streams.
# Run with -DRUNNER=<golden_runner.cmake> -DWORK=<scratch folder>.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/golden)

set(failed "")
macro(fail text)
  string(APPEND failed "${text}\n")
endmacro()

# run_case(<name> <shell command> <expect-pass> [UPDATE]): runs one golden case in a child cmake.
function(run_case name command expect_pass)
  set(case ${WORK}/${name}.cmake)
  file(WRITE ${case} "set(G_COMMAND sh -c [==[${command}]==])\n"
    "set(G_OUTPUTS)\nset(G_ENV)\nset(G_NAME ${name})\nset(G_STATUS 0)\nset(G_STDIN)\n"
    "set(G_FIXTURE)\nset(G_GOLDEN ${WORK}/golden)\nset(G_NO_STDERR)\n"
    "set(G_WORK ${WORK}/work/${name})\ninclude(${RUNNER})\n")
  set(env)
  if("UPDATE" IN_LIST ARGN)
    set(env UPDATE_GOLDEN=1)
  else()
    set(env --unset=UPDATE_GOLDEN)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${CMAKE_COMMAND} -P ${case}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(expect_pass AND NOT rc EQUAL 0)
    set(failed "${failed}${name}: expected to pass, failed\n" PARENT_SCOPE)
  elseif(NOT expect_pass AND rc EQUAL 0)
    set(failed "${failed}${name}: expected to fail, passed\n" PARENT_SCOPE)
  endif()
endfunction()

# Both streams empty, no golden files at all.
run_case(quiet "true" TRUE)
# Output on stdout with its golden, stderr empty without one.
file(WRITE ${WORK}/golden/out.stdout "hello\n")
run_case(out "echo hello" TRUE)
# Unexpected text on stderr: fails and leaves it in stderr.new.
run_case(noisy "echo oops >&2" FALSE)
if(EXISTS ${WORK}/work/noisy/stderr.new)
  file(READ ${WORK}/work/noisy/stderr.new text)
  if(NOT text STREQUAL "oops\n")
    fail("noisy: stderr.new holds [${text}]")
  endif()
else()
  fail("noisy: no stderr.new")
endif()
# A golden that differs: fails with stdout.new.
file(WRITE ${WORK}/golden/differs.stdout "expected\n")
run_case(differs "echo actual" FALSE)
if(NOT EXISTS ${WORK}/work/differs/stdout.new)
  fail("differs: no stdout.new")
endif()
# An empty stdout against a non-empty golden fails too.
file(WRITE ${WORK}/golden/lost.stdout "expected\n")
run_case(lost "true" FALSE)
# Updating writes the non-empty stream, writes no empty one and removes an empty one left over.
file(WRITE ${WORK}/golden/update.stderr "")
run_case(update "echo new" TRUE UPDATE)
if(NOT EXISTS ${WORK}/golden/update.stdout)
  fail("update: stdout golden not written")
endif()
if(EXISTS ${WORK}/golden/update.stderr)
  fail("update: empty stderr golden kept")
endif()
run_case(update "echo new" TRUE)

if(failed)
  message(FATAL_ERROR "golden runner:\n${failed}")
endif()
