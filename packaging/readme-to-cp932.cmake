# cmake -DSOURCE=readme-ja.txt -DOUTPUT=Readme.txt -P readme-to-cp932.cmake
# UTF-8 with LF in, code page 932 with CRLF out; fails unless the result converts back unchanged.
file(READ ${SOURCE} text)
if(text MATCHES "\r")
  message(FATAL_ERROR "${SOURCE}: keep LF line ends in the source; CRLF is made here")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
set(crlf ${OUTPUT}.utf8-crlf)
file(WRITE ${crlf} "${text}")

find_program(ICONV iconv REQUIRED)
execute_process(COMMAND ${ICONV} -f UTF-8 -t CP932 ${crlf}
                OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "${SOURCE}: not representable in code page 932: ${error}")
endif()
# Characters with two Unicode forms (wave dash and the like) would come back different.
execute_process(COMMAND ${ICONV} -f CP932 -t UTF-8 ${OUTPUT}.tmp
                OUTPUT_FILE ${OUTPUT}.back RESULT_VARIABLE status)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${crlf} ${OUTPUT}.back
                RESULT_VARIABLE differs)
file(REMOVE ${crlf} ${OUTPUT}.back)
if(NOT status EQUAL 0 OR NOT differs EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "${SOURCE}: does not survive the round trip through code page 932")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
