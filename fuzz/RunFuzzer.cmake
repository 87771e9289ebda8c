# Runs the fuzzer for a bounded time on a fresh copy of the seed files, so the checked-in seeds are
# never modified by the inputs it adds. Inputs that fail are kept in ARTIFACTS.
file(REMOVE_RECURSE "${CORPUS}")
file(MAKE_DIRECTORY "${CORPUS}" "${ARTIFACTS}")
# SEEDS holds one or more globs joined by "|".
string(REPLACE "|" ";" patterns "${SEEDS}")
file(GLOB seeds ${patterns})
# Without seeds the run would still pass, having tested far less than it claims.
if(NOT seeds)
  message(FATAL_ERROR "no seed files match ${SEEDS}")
endif()
file(COPY ${seeds} DESTINATION "${CORPUS}")
execute_process(
  COMMAND "${FUZZER}" -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=256
          -print_final_stats=1 -artifact_prefix=${ARTIFACTS}/ "${CORPUS}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fuzzer found a failing input (exit ${rc}); see ${ARTIFACTS}")
endif()
