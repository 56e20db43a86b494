# Runs the layer check over the fixture tree and expects exactly the violations listed in
# expected.txt, and a failing status.
execute_process(COMMAND ${PYTHON} ${CHECKER} ${FIXTURE}
    OUTPUT_VARIABLE found RESULT_VARIABLE status)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 1)
    message(FATAL_ERROR "the check passed a tree with violations (status ${status})")
endif()
if(NOT found STREQUAL expected)
    message(FATAL_ERROR "the check reported:\n${found}\nexpected:\n${expected}")
endif()
