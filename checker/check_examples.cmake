# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the checker on the sample tests; passes only on exit status 0 with nothing printed.
if(NOT FILES)
    message(FATAL_ERROR "no sample tests found")
endif()
execute_process(COMMAND ${CHECKER} ${FILES}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status STREQUAL "0" OR NOT out STREQUAL "" OR NOT err STREQUAL "")
    message(FATAL_ERROR "ormik-check exited with ${status}\n${out}${err}")
endif()
